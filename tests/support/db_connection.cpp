/*
 * Copies a service URL's host, port, user, password and schema onto a client connection and
 * selects the cp1251 character set.
 */
#include "tests/support/db_connection.h"

namespace kalvira::testing {

void ConnectTo(const ServiceUrl& url, TMyConnection& connection) {
  connection.SetServer(url.host);
  connection.SetPort(url.port);
  connection.SetUsername(url.user);
  connection.SetPassword(url.password);
  connection.SetDatabase(url.schema);
  connection.Options().SetCharset("cp1251");
}

}  // namespace kalvira::testing
