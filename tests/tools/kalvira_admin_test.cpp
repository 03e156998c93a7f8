// kalvira-admin run as operators run it: the built program, its exit status, its output,
// and the rows it leaves on the private test server, read back with the mariadb client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "dbclient/my_connection.h"
#include "dbclient/my_errors.h"
#include "dbclient/my_query.h"
#include "online/credential_cipher.h"
#include "online/service_config.h"
#include "online/sql_text.h"
#include "tests/support/db_connection.h"
#include "tests/support/test_support.h"
#include "tools/kalvira-admin/admin.h"

// The process's inherited environment; RunAdmin copies it into the child so the tool sees
// everything the test sees except KALVIRA_SERVICE.
extern char** environ;

namespace kalvira {
namespace {

// What one run of the tool left behind. The status is -1 when the child could not be started or
// did not exit normally, so no test's expected status can match by accident.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// With KALVIRA_BUILD_DIR unset the path is relative to the current directory, giving
// "./tools/kalvira-admin/kalvira-admin".
std::string AdminPath() {
  const char* build = std::getenv("KALVIRA_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/tools/kalvira-admin/kalvira-admin";
}

// Runs kalvira-admin with `args` (no shell in between), KALVIRA_SERVICE set to `service`
// (unset when empty) and `input` on standard input.
Result RunAdmin(const std::vector<std::string>& args, const std::string& service,
                const std::string& input = "") {
  // The child's standard input, output and error are files in a temporary directory, read back
  // after the child has ended, so the parent never has to read output while the child runs.
  testing::TempDir dir;
  // The input file is written even when `input` is empty. The child's standard input is then an
  // empty file and a read reaches end of file at once, which the "no password on standard input"
  // cases rely on.
  testing::WriteFileBytes(dir.File("in"), input);
  std::vector<std::string> env;
  // Every inherited KALVIRA_SERVICE entry is dropped, so the only service the child can see is
  // `service`.
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("KALVIRA_SERVICE=")) env.emplace_back(*e);
  }
  // An empty `service` leaves the variable unset, which is how the offline encrypt and decrypt
  // cases run with no service at all.
  if (!service.empty()) env.push_back("KALVIRA_SERVICE=" + service);
  // argv[0] is the full path, and posix_spawn also uses it as the file to run, so no PATH search
  // takes place.
  std::vector<std::string> argv_strings = {AdminPath()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers point into the strings' own buffers, so neither string vector may grow or
  // change until posix_spawn has returned.
  for (auto& s : argv_strings) argv.push_back(s.data());
  // Both argv and envp must end in a null pointer, as exec-style calls require.
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File descriptors 0, 1 and 2 are opened in the child only: input is read-only, and output and
  // error are created or truncated with mode 0600.
  posix_spawn_file_actions_addopen(&actions, 0, dir.File("in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, dir.File("out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, dir.File("err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  Result result;
  // A nonzero rc means the child never started. posix_spawn returns the error number itself rather
  // than setting errno.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // ADD_FAILURE marks the test failed but lets it go on; the default Result then makes the
  // caller's status checks fail as well.
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }
  int status = 0;
  // waitpid blocks with no timeout, so a tool that never exits holds up the test.
  waitpid(pid, &status, 0);
  // A child ended by a signal reports -1, a value that no test expects.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The files are read only after waitpid, so they hold everything the child wrote.
  result.out = testing::ReadFileBytes(dir.File("out"));
  result.err = testing::ReadFileBytes(dir.File("err"));
  return result;
}

std::string UrlOf(const ServiceUrl& s) {
  auto encode = [](const std::string& text) {
    std::string out;
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      // The cast keeps bytes above 127 non-negative for isalnum. Letters, digits, '_', '-' and '.'
      // pass through unchanged.
      if (std::isalnum(b) || c == '_' || c == '-' || c == '.') {
        out += c;
      } else {
        out += '%';
        // Each escaped byte becomes its high nibble, then its low nibble, as uppercase hex: a
        // space (0x20) becomes "%20".
        out += "0123456789ABCDEF"[b >> 4];
        out += "0123456789ABCDEF"[b & 15];
      }
    }
    return out;
  };
  return "mysql://" + encode(s.user) + ":" + encode(s.password) + "@" + s.host + ":" +
         std::to_string(s.port) + "/" + encode(s.schema);
}

// Text that breaks careless quoting, lines, terminals or code pages: quotes, backslashes
// (at the end too), NUL-free control characters, a parameter-like ":name", Cyrillic and
// characters Windows-1251 lacks.
std::string Hostile(const std::string& tag) {
  // The tag stays at the front, so tests can find a value by its opening words (such as "pw
  // O'Brien") or replace characters by position.
  return tag + " O'Brien \"q\" \\ \\' ''\\ :name; -- \t\x01\x1b[31m\x7f line\nend\r Ёжик €№ 中😀 \\";
}

// The Windows-1251 bytes the service keeps of `text`, as the mariadb client's HEX() shows.
std::string StoredHex(const std::string& text) {
  // Comparing HEX() digits rather than text keeps the mariadb client's output conversion and its
  // printing of control characters out of the comparison.
  return testing::HexBytes(Utf8ToCp1251(text));
}

// All tests in the suite share two URLs: server_, which names no schema, and schema_, which names
// a schema picked at random. Both stay null when no test service is found, and SetUp then skips or
// fails each test.
class KalviraAdminTest : public ::testing::Test {
 protected:
  // One fresh schema per test run, made by the tool itself, dropped at the end.
  static void SetUpTestSuite() {
    std::string why;
    const auto service = testing::TestService(&why);
    // With no service, both pointers stay null.
    if (!service) return;
    server_ = new ServiceUrl(*service);
    // server_ serves statements outside the test schema: dropping it at the end and reading
    // information_schema for another schema.
    server_->schema.clear();
    schema_ = new ServiceUrl(*service);
    // This produces a name such as "kalvira_admin_12345". Only letters, digits and '_' appear in
    // it, so the unquoted name in the DROP statement needs no quoting. The schema itself is
    // created by each test's SetUp.
    schema_->schema = "kalvira_admin_" + std::to_string(std::random_device()());
  }
  static void TearDownTestSuite() {
    if (server_ != nullptr) {
      // IF EXISTS keeps the drop from failing when no SetUp ever reached the schema command.
      testing::RunMariadbClient(*server_, "DROP DATABASE IF EXISTS " + schema_->schema);
    }
    delete server_;
    delete schema_;
    server_ = schema_ = nullptr;
  }

  void SetUp() override {
    if (schema_ == nullptr) {
      // With KALVIRA_REQUIRE_DB set, a missing service fails every test instead of skipping it.
      if (std::getenv("KALVIRA_REQUIRE_DB") != nullptr) FAIL() << "KALVIRA_SERVICE is not set";
      GTEST_SKIP() << "KALVIRA_SERVICE is not set: run the suite through scripts/test.sh";
    }
    // Each test starts by running the tool's schema command, which must succeed.
    // SchemaCreatesTheDatabaseAndRunsAgain shows it also succeeds when the database already
    // exists.
    const Result r = Admin({"schema"});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // Runs the tool against the test schema's URL, as an operator would.
  static Result Admin(const std::vector<std::string>& args, const std::string& input = "") {
    return RunAdmin(args, UrlOf(*schema_), input);
  }

  // Rows of `sql` in the test schema, as the mariadb client prints them.
  static std::string Query(const std::string& sql) {
    // utf8mb4 makes the client print Cyrillic and other non-ASCII text as UTF-8 bytes, matching
    // the test's string literals.
    auto reply = testing::RunMariadbClient(*schema_, sql, "--default-character-set=utf8mb4");
    // A failed query yields fixed text that no expected value equals, so the comparison fails and
    // shows it.
    return reply ? *reply : "<query failed>";
  }

  // The password column as the program's login reads it: its own statement through the
  // project's database client on a Windows-1251 connection. Nothing when no row.
  static std::optional<std::string> LoginPassword(const std::string& email) {
    // Login reads through the project's own client on a Windows-1251 connection, unlike Query,
    // which uses the mariadb tool.
    TMyConnection connection;
    testing::ConnectTo(*schema_, connection);
    TMyQuery query;
    query.SetConnection(&connection);
    // The statement only finds rows with is_banned = 0, so a banned account gives nullopt. The
    // email match follows the table's cp1251_general_ci collation, which is why an address in
    // other letter case still finds its row.
    query.SetSQL("select password from ut_users where is_banned = 0 and email = " +
                 QuoteSqlText(email));
    query.Execute();
    // AtEnd right after Execute means the statement returned no row.
    if (query.AtEnd()) return std::nullopt;
    // TextValue returns the stored cipher text, which tests compare with EncryptCredential of the
    // password.
    return query.FieldNamed("password").TextValue();
  }

  // The listener account's privileges as the server lists them, one per line: schema,
  // table, column ("*" for all), privilege, grantable; then its roles.
  static std::string Privileges(const std::string& name) {
    // The grantee in the form information_schema stores it, for example
    // "'kalvira_listener_7'@'%'". The single quotes sit inside a double-quoted SQL string.
    const std::string grantee = "\"'" + name + "'@'%'\"";
    // Each of the four privilege levels fills the same five columns, with "*" where the level has
    // no table or column. ORDER BY makes the order fixed so the result can be compared with
    // ListenerPrivileges' text. Role lines follow, so any remaining role makes that comparison
    // fail.
    return Query(
               "SELECT '*', '*', '*', PRIVILEGE_TYPE, IS_GRANTABLE FROM "
               "information_schema.USER_PRIVILEGES WHERE GRANTEE = " +
               grantee +
               " UNION ALL SELECT TABLE_SCHEMA, '*', '*', PRIVILEGE_TYPE, IS_GRANTABLE FROM "
               "information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE = " +
               grantee +
               " UNION ALL SELECT TABLE_SCHEMA, TABLE_NAME, '*', PRIVILEGE_TYPE, IS_GRANTABLE "
               "FROM information_schema.TABLE_PRIVILEGES WHERE GRANTEE = " +
               grantee +
               " UNION ALL SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, PRIVILEGE_TYPE, "
               "IS_GRANTABLE FROM information_schema.COLUMN_PRIVILEGES WHERE GRANTEE = " +
               grantee + " ORDER BY 1, 2, 3, 4") +
           Query("SELECT 'role', Role FROM mysql.roles_mapping WHERE User = '" + name + "'");
  }

  // What `listener-account` must leave: the program's statements and nothing else.
  static std::string ListenerPrivileges() {
    const std::string& s = schema_->schema;
    // The global level grants only USAGE. Because '*' sorts before the schema name, this row comes
    // first.
    std::string text = "*\t*\t*\tUSAGE\tNO\n";
    // The twelve grants are listed in the order the ORDER BY returns them: by table, then column,
    // then privilege. ut_plugins is granted at table level, so its column is "*".
    for (const char* row :
         {"ut_messages\tid\tSELECT", "ut_messages\tmessage\tINSERT", "ut_messages\tmessage\tSELECT",
          "ut_messages\tuser\tINSERT", "ut_messages\tuser\tSELECT", "ut_plugins\t*\tSELECT",
          "ut_users\temail\tSELECT", "ut_users\tis_banned\tSELECT", "ut_users\tpassword\tSELECT",
          "ut_versions\tid_main\tSELECT", "ut_versions\tlink\tSELECT",
          "ut_versions\tversion\tSELECT"}) {
      // Each row is: schema, table, column, privilege, then "NO" for grantable.
      text += s + "\t" + row + "\tNO\n";
    }
    return text;
  }

  // A connection as the program makes it, on `user` and `password`.
  static void ConnectAs(TMyConnection& connection, const std::string& user,
                        const std::string& password) {
    // A copy of the test schema's URL keeps host, port and schema, changing only the account.
    ServiceUrl account = *schema_;
    account.user = user;
    account.password = password;
    testing::ConnectTo(account, connection);
    // SetConnected(true) connects now, so a wrong password throws EMyError here rather than at the
    // first statement, which the old-password check relies on.
    connection.SetConnected(true);
  }

  // The server's error code for `sql` on `connection`, 0 when it runs.
  static int ErrorCodeOf(TMyConnection& connection, const std::string& sql) {
    TMyQuery query;
    query.SetConnection(&connection);
    query.SetSQL(sql);
    // Only EMyError is turned into a code; any other exception reaches gtest and fails the test.
    try {
      query.Execute();
    } catch (const EMyError& e) {
      return e.ErrorCode();
    }
    return 0;
  }

  // A listener account of the test's own, dropped at the end.
  struct ListenerName {
    // A random suffix keeps concurrent runs on one server from sharing an account.
    std::string name = "kalvira_listener_" + std::to_string(std::random_device()());
    // The destructor runs even when an ASSERT ends the test early. IF EXISTS covers a test that
    // never created the account. It drops only the '%' host entry.
    ~ListenerName() { Query("DROP USER IF EXISTS '" + name + "'@'%'"); }
  };

  // Both are owned by the suite: allocated in SetUpTestSuite and deleted in TearDownTestSuite.
  static ServiceUrl* server_;
  static ServiceUrl* schema_;
};

ServiceUrl* KalviraAdminTest::server_ = nullptr;
ServiceUrl* KalviraAdminTest::schema_ = nullptr;

TEST_F(KalviraAdminTest, SchemaCreatesTheDatabaseAndRunsAgain) {
  // A second schema named after the test schema plus "_x", so the command's database creation is
  // seen on a name that does not exist yet.
  ServiceUrl other = *schema_;
  other.schema += "_x";
  // The second pass runs on an existing database and must also exit with 0 and print nothing.
  for (int run = 0; run < 2; ++run) {
    const Result r = RunAdmin({"schema"}, UrlOf(other));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Read through server_, since information_schema lists tables of any schema the account can see.
  const auto tables = testing::RunMariadbClient(
      *server_,
      "SELECT TABLE_NAME, TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
          other.schema + "' ORDER BY TABLE_NAME");
  ASSERT_TRUE(tables);
  EXPECT_EQ(*tables,
            "ut_messages\tcp1251_general_ci\n"
            "ut_nick_waits\tcp1251_general_ci\n"
            "ut_plugins\tcp1251_general_ci\n"
            "ut_users\tcp1251_general_ci\n"
            "ut_versions\tcp1251_general_ci\n");
  // TearDownTestSuite drops only schema_, so this extra schema is dropped here.
  testing::RunMariadbClient(*server_, "DROP DATABASE " + other.schema);
}

TEST_F(KalviraAdminTest, UserAddStoresTheCipherTextTheLoginAccepts) {
  // The trailing "A" gives the address a final letter that the case check below can lower.
  const std::string email = Hostile("mail@") + "A";
  const std::string password = Hostile("pw");
  const Result r = Admin({"user", "add", email, password});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Characters outside Windows-1251 are named in a warning, the password never shown.
  EXPECT_NE(r.err.find("warning: EMAIL"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("warning: PASSWORD"), std::string::npos) << r.err;
  // "pw O'Brien" is how the password begins, so its absence shows no part of the password reached
  // standard error.
  EXPECT_EQ(r.err.find("pw O'Brien"), std::string::npos);

  // The cipher is printed as text, while the address is compared as hex bytes.
  const std::string cipher = EncryptCredential(password);
  EXPECT_EQ(Query("SELECT HEX(email), password, is_banned FROM ut_users"),
            StoredHex(email) + "\t" + cipher + "\t0\n");
  // The login's statement and comparison, with the address in other letter case.
  std::string upper = email;
  // Upper-casing "mail" and lower-casing the final "A" changes letter case in both directions:
  // "mail@ … A" becomes "MAIL@ … a".
  upper.replace(upper.size() - 1, 1, "a");
  upper.replace(0, 4, "MAIL");
  EXPECT_EQ(LoginPassword(upper), cipher);
  // One extra character finds nothing, so the match is on the whole address, not a prefix.
  EXPECT_EQ(LoginPassword(email + "x"), std::nullopt);
  // What the login would type: the same text, mapped to Windows-1251 alike.
  EXPECT_EQ(DecryptCredential(cipher), Cp1251ToUtf8(Utf8ToCp1251(password)));
}

TEST_F(KalviraAdminTest, UserAddReadsThePasswordFromStandardInput) {
  // Only the first line counts: its CR LF ending is dropped and the backslash before it is kept,
  // so "next" is never read.
  const Result r = Admin({"user", "add", "stdin@example.org", "-"}, "s3cret 'Пароль'\\\r\nnext\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Query("SELECT password FROM ut_users WHERE email = 'stdin@example.org'"),
            EncryptCredential("s3cret 'Пароль'\\") + "\n");
  // Empty input exits with status 1 and an exact message.
  const Result empty = Admin({"user", "add", "nothing@example.org", "-"}, "");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "kalvira-admin: no password on standard input\n");
}

TEST_F(KalviraAdminTest, UserAddRefusesAnExistingAddress) {
  ASSERT_EQ(Admin({"user", "add", "dup@example.org", "first"}).status, 0);
  // The same address in other letter case counts as existing; the message quotes the address as
  // typed.
  const Result r = Admin({"user", "add", "DUP@example.org", "second"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "kalvira-admin: an account with the e-mail address \"DUP@example.org\" already exists\n");
  // The first account's password is unchanged, so the refused run wrote nothing.
  EXPECT_EQ(Query("SELECT password FROM ut_users WHERE email = 'dup@example.org'"),
            EncryptCredential("first") + "\n");
}

TEST_F(KalviraAdminTest, BanAndUnban) {
  const std::string email = Hostile("ban@");
  ASSERT_EQ(Admin({"user", "add", email, "pw"}).status, 0);
  // Matching on HEX(email) avoids putting the quotes and backslashes of the hostile address into
  // an SQL literal.
  const std::string row =
      "SELECT is_banned FROM ut_users WHERE HEX(email) = '" + StoredHex(email) + "'";

  Result r = Admin({"user", "ban", email});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Query(row), "1\n");
  // A banned account is invisible to the login's statement.
  EXPECT_EQ(LoginPassword(email), std::nullopt);
  r = Admin({"user", "ban", email});  // again: still banned, no error
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Query(row), "1\n");

  r = Admin({"user", "unban", email});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Query(row), "0\n");
  EXPECT_EQ(LoginPassword(email), EncryptCredential("pw"));

  // Banning an unknown address exits with status 1.
  r = Admin({"user", "ban", "nobody@example.org"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kalvira-admin: no account with the e-mail address \"nobody@example.org\"\n");
}

TEST_F(KalviraAdminTest, UserListShowsAddressAndStateButNoPassword) {
  ASSERT_EQ(Admin({"user", "add", "a@example.org", "secret-one"}).status, 0);
  // This address holds a backslash, a tab and an escape byte, to check how the list escapes them.
  ASSERT_EQ(Admin({"user", "add", "Ёж\\\t\x1b@example.org", "secret-two"}).status, 0);
  ASSERT_EQ(Admin({"user", "ban", "a@example.org"}).status, 0);
  const Result r = Admin({"user", "list"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The first line of the client's output is the row's id, without its newline.
  auto id_of = [](const std::string& email) {
    const std::string id =
        Query("SELECT id FROM ut_users WHERE HEX(email) = '" + StoredHex(email) + "'");
    return id.substr(0, id.find('\n'));
  };
  const std::string first = id_of("a@example.org");
  const std::string second = id_of("Ёж\\\t\x1b@example.org");
  // Each list line is id, address and state, tab-separated; the state is "banned" or "active".
  EXPECT_NE(r.out.find(first + "\ta@example.org\tbanned\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(second + "\tЁж\\\\\\t\\x1B@example.org\tactive\n"), std::string::npos)
      << r.out;
  // Neither the plain password nor its cipher text appears in the list.
  EXPECT_EQ(r.out.find("secret"), std::string::npos);
  EXPECT_EQ(r.out.find(EncryptCredential("secret-one")), std::string::npos);
}

TEST_F(KalviraAdminTest, MessagePostAndList) {
  // The nick carries markup around hostile text and is stored byte for byte as given.
  const std::string nick = "<B><FONT color=\"#FF0000\">" + Hostile("nick") + "</FONT></b>";
  const std::string text = Hostile("text");
  Result r = Admin({"message", "post", nick, text});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: NICK"), std::string::npos) << r.err;
  // With rows from earlier posts present, ORDER BY id DESC LIMIT 1 picks the one just made.
  EXPECT_EQ(Query("SELECT HEX(user), HEX(message) FROM ut_messages ORDER BY id DESC LIMIT 1"),
            StoredHex(nick) + "\t" + StoredHex(text) + "\n");

  // The operator is not held to the chat's one message per nick a minute.
  ASSERT_EQ(Admin({"message", "post", "Пётр", "Здравствуйте"}).status, 0);
  ASSERT_EQ(Admin({"message", "post", "Пётр", "Привет!"}).status, 0);
  r = Admin({"message", "list"});
  ASSERT_EQ(r.status, 0) << r.err;
  // MAX(id) comes back with a trailing newline, which substr drops. The list's last line is the
  // newest message.
  const std::string last_id = Query("SELECT MAX(id) FROM ut_messages");
  EXPECT_TRUE(r.out.ends_with(last_id.substr(0, last_id.size() - 1) + "\tПётр\tПривет!\n"))
      << r.out;
  // The hostile row comes back on one line, escaped, with "?" for what the code page lacks.
  EXPECT_NE(r.out.find("\t<B><FONT color=\"#FF0000\">nick O'Brien \"q\" \\\\ \\\\' ''\\\\ :name; "
                       "-- \\t\\x01\\x1B[31m\\x7F line\\nend\\r Ёжик €№ ?? \\\\</FONT></b>\t"
                       "text O'Brien"),
            std::string::npos)
      << r.out;
}

// A new account: the program's client logs in with the password from standard input
// (Windows-1251 bytes, as it sends them) and may run its statements and nothing else;
// running the command again changes nothing; a new password replaces the old.
TEST_F(KalviraAdminTest, ListenerAccountMayDoExactlyWhatTheProgramDoes) {
  ListenerName listener;
  // The password holds Cyrillic, a quote and a backslash. It is sent with a newline, which the
  // tool drops.
  const std::string password = "Пароль 'ё' \\ 5";
  Result r = Admin({"listener-account", listener.name}, password + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Privileges(listener.name), ListenerPrivileges());
  // The account must use mysql_native_password.
  EXPECT_EQ(Query("SELECT plugin FROM mysql.user WHERE User = '" + listener.name + "'"),
            "mysql_native_password\n");

  TMyConnection connection;
  ConnectAs(connection, listener.name, password);
  // A read of the latest messages through the program's own client must succeed.
  EXPECT_EQ(ErrorCodeOf(connection,
                        "SELECT id, user, message from ut_messages order by id desc limit 16 "),
            0);
  EXPECT_EQ(ErrorCodeOf(connection, "DELETE FROM ut_messages"),
            testing::server_errors::kTableAccessDenied);
  // ut_users grants only three columns, so SELECT * is refused at column level. 1143 equals
  // server_errors::kColumnAccessDenied.
  EXPECT_EQ(ErrorCodeOf(connection, "SELECT * FROM ut_users"), 1143);

  // Grants captured before a second run with the same password, which must leave them identical
  // and print nothing.
  const std::string grants = Query("SHOW GRANTS FOR '" + listener.name + "'@'%'");
  r = Admin({"listener-account", listener.name}, password + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Query("SHOW GRANTS FOR '" + listener.name + "'@'%'"), grants);
  // The open connection was never disturbed.
  EXPECT_EQ(ErrorCodeOf(connection, "SELECT version, link from ut_versions where id_main = 0"), 0);

  // A new password replaces the old one: the old password now fails at connect time, the new one
  // connects, and the privileges are unchanged.
  ASSERT_EQ(Admin({"listener-account", listener.name}, "new-secret\n").status, 0);
  TMyConnection old_password;
  EXPECT_THROW(ConnectAs(old_password, listener.name, password), EMyError);
  TMyConnection new_password;
  ConnectAs(new_password, listener.name, "new-secret");
  EXPECT_EQ(Privileges(listener.name), ListenerPrivileges());
}

// An account that holds more, as a service account made before may (everything, with
// grant option, in every schema, through a role), is cut down to the listener's own and
// the operator is told that open connections keep what they had until they reconnect.
TEST_F(KalviraAdminTest, ListenerAccountCutsAnOverPrivilegedAccountDown) {
  ListenerName listener;
  const std::string account = "'" + listener.name + "'@'%'";
  const std::string role = listener.name + "_role";
  // Several statements in one client call build the over-privileged account: global ALL with grant
  // option, schema ALL, two column grants, and a default role holding DELETE.
  Query("CREATE USER " + account +
        " IDENTIFIED BY 'old';"
        "GRANT ALL PRIVILEGES ON *.* TO " +
        account +
        " WITH GRANT OPTION;"
        "GRANT ALL PRIVILEGES ON " +
        schema_->schema + ".* TO " + account +
        ";"
        "GRANT UPDATE (link) ON ut_versions TO " +
        account +
        ";"
        "GRANT SELECT (id) ON ut_users TO " +
        account +
        ";"
        "CREATE ROLE " +
        role + "; GRANT DELETE ON ut_messages TO " + role +
        ";"
        "GRANT " +
        role + " TO " + account + "; SET DEFAULT ROLE " + role + " FOR " + account);
  // Precondition: the account really holds more than the listener set before the tool runs.
  ASSERT_NE(Privileges(listener.name), ListenerPrivileges());

  const Result r = Admin({"listener-account", listener.name}, "s3cret\n");
  // The role is dropped right after the run, before any ASSERT can end the test; ListenerName
  // drops only the account.
  Query("DROP ROLE " + role);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("note: " + listener.name + " held more than a listener needs"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Privileges(listener.name), ListenerPrivileges());
  TMyConnection connection;
  ConnectAs(connection, listener.name, "s3cret");
  // The column UPDATE grant on link is gone, so the statement is refused at table level.
  EXPECT_EQ(ErrorCodeOf(connection, "UPDATE ut_versions SET link = 'x'"),
            testing::server_errors::kTableAccessDenied);
  EXPECT_EQ(ErrorCodeOf(connection, "SET ROLE " + role), 1959);  // no role left to take
}

// What would harm the service is refused before anything changes: a name that needs
// quoting, no password, the account kalvira-admin itself connects with, and a name that
// other hosts share (connections from there would get those accounts' privileges).
TEST_F(KalviraAdminTest, ListenerAccountRefusesWhatWouldHarmTheService) {
  ListenerName listener;
  // The same name now exists for the host localhost, which makes the last case refuse it.
  Query("CREATE USER '" + listener.name + "'@'localhost' IDENTIFIED BY 'x'");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string error;
  };
  // Names that are bad, or empty, exit with 2 like other usage errors. Missing or empty passwords,
  // the tool's own account and a shared name exit with 1.
  const Case cases[] = {
      {{"listener-account", "it's"}, "pw\n", 2, "NAME must be 1 to 80 letters"},
      {{"listener-account", ""}, "pw\n", 2, "NAME must be 1 to 80 letters"},
      {{"listener-account", "kalvira_x"}, "", 1, "no password on standard input"},
      {{"listener-account", "kalvira_x"}, "\n", 1, "the listener account needs a password"},
      {{"listener-account", schema_->user},
       "pw\n",
       1,
       "\"" + schema_->user + "\" is the account kalvira-admin connects with"},
      {{"listener-account", listener.name},
       "pw\n",
       1,
       "accounts named \"" + listener.name + "\" exist for other hosts (" + listener.name +
           "@localhost)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Result r = Admin(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // No account named kalvira_x exists, and the listener name exists only for localhost, so no
  // refused case created anything.
  EXPECT_EQ(Query("SELECT Host FROM mysql.global_priv WHERE User IN ('kalvira_x', '" +
                  listener.name + "')"),
            "localhost\n");
  // The account the tool connects with still holds ALL PRIVILEGES on *.*, so the case naming it
  // left it untouched.
  EXPECT_NE(Query("SHOW GRANTS FOR CURRENT_USER").find("GRANT ALL PRIVILEGES ON *.* TO"),
            std::string::npos);
  // ListenerName drops only the '%' entry, so the localhost one is dropped here.
  Query("DROP USER '" + listener.name + "'@'localhost'");
}

TEST_F(KalviraAdminTest, VersionSetAddsOrReplacesTheRowOfProductLineZero) {
  // The link is hostile text, compared as hex to show it is stored byte for byte.
  const std::string link = Hostile("https://example.org/get?a=1&b=");
  Result r = Admin({"version", "set", "50091215", link});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Admin({"version", "set", "50100105", link + "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The second set replaced the first, leaving a single row with id_main 0.
  EXPECT_EQ(Query("SELECT id_main, version, HEX(link) FROM ut_versions"),
            "0\t50100105\t" + StoredHex(link + "2") + "\n");

  // Seven digits, nine digits, a leading zero (though eight characters), a letter, empty, and a
  // sign are each refused with status 2.
  for (const char* bad : {"5009121", "500912150", "05009121", "5009121x", "", "-5009121"}) {
    r = Admin({"version", "set", bad, "x"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("NUMBER must be 8 decimal digits"), std::string::npos) << r.err;
  }
  // None of the refused runs touched the stored row.
  EXPECT_EQ(Query("SELECT version FROM ut_versions"), "50100105\n");
}

TEST_F(KalviraAdminTest, PluginAddAndList) {
  const std::string name = Hostile("name");
  const std::string version = Hostile("1.2");
  const std::string link = Hostile("https://example.org/p");
  // Name, version and link are hostile text; the size is a plain number.
  Result r = Admin({"plugin", "add", name, "2048", version, link});
  ASSERT_EQ(r.status, 0) << r.err;
  // The newest row is found by id and compared byte for byte as hex.
  EXPECT_EQ(Query("SELECT HEX(name), size, HEX(version), HEX(link) FROM ut_plugins ORDER BY id "
                  "DESC LIMIT 1"),
            StoredHex(name) + "\t2048\t" + StoredHex(version) + "\t" + StoredHex(link) + "\n");

  ASSERT_EQ(Admin({"plugin", "add", "Эквалайзер", "0", "1.0", "https://example.org/eq"}).status, 0);
  r = Admin({"plugin", "list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\tЭквалайзер\t0\t1.0\thttps://example.org/eq\n")) << r.out;

  // The size must be a whole, unsigned number: empty, a suffix, negative, 4294967296 (one past the
  // largest 32-bit unsigned value) and a fraction are each refused with status 2.
  for (const char* bad : {"", "12k", "-1", "4294967296", "1.5"}) {
    r = Admin({"plugin", "add", "x", bad, "1", "l"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("SIZE must be a whole number"), std::string::npos) << r.err;
  }
}

TEST(KalviraAdminOfflineTest, EncryptAndDecryptNeedNoService) {
  // A service that cannot be reached: the cipher commands never connect.
  const std::string nowhere = "mysql://u:p@127.0.0.1:1/none";
  // Each text is encrypted by the tool and checked against the library, then the library's cipher
  // is decrypted by the tool.
  for (const std::string& text : {std::string("Пароль 'x' \\ \t ok"), Hostile("pw")}) {
    Result r = RunAdmin({"encrypt", text}, nowhere);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, EncryptCredential(text) + "\n");
    r = RunAdmin({"decrypt", EncryptCredential(text)}, nowhere);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Cp1251ToUtf8(Utf8ToCp1251(text)) + "\n");
  }

  // Hostile text is not valid cipher text and exits with status 1.
  Result r = RunAdmin({"decrypt", Hostile("x")}, nowhere);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kalvira-admin: Invalid Base64 Character\n");

  // With no service at all, encrypt still works; "中" is stored as "?" and named in a warning.
  r = RunAdmin({"encrypt", "中"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, EncryptCredential("?") + "\n");
  EXPECT_NE(r.err.find("warning: TEXT"), std::string::npos);

  struct Bad {
    std::string text;
    const char* error;
  };
  // Empty text, a space inside otherwise valid characters, and one '=' fewer each give their own
  // message, with nothing on standard output.
  for (const Bad& bad : {Bad{"", "Invalid file format"},
                         Bad{"T2xVYfBs FaVRMp9ju/w4Cw==", "Invalid Base64 Character"},
                         Bad{"T2xVYfBsFaVRMp9ju/w4Cw=", "Invalid Base64 Length"}}) {
    r = RunAdmin({"decrypt", bad.text}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("kalvira-admin: ") + bad.error + "\n");
  }
}

TEST(KalviraAdminOfflineTest, WrongUsageExitsWithTwoAndTheUsage) {
  // Each case has a wrong word or a wrong count of arguments. The URL names a service that cannot
  // be reached, so status 2 rather than 1 shows the arguments are checked before any connection
  // attempt.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"user"},
      {"user", "remove", "a@b"},
      {"user", "add", "a@b"},
      {"user", "add", "a@b", "pw", "extra"},
      {"user", "list", "extra"},
      {"message", "post", "nick"},
      {"version", "set", "50091215"},
      {"plugin", "add", "a", "1", "2"},
      {"encrypt"},
      {"decrypt", "a", "b"},
      {"schema", "now"},
      {"listener-account"},
      {"listener-account", "a", "b"},
  };
  for (const auto& args : cases) {
    const Result r = RunAdmin(args, "mysql://u:p@127.0.0.1:1/none");
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_TRUE(r.err.starts_with("kalvira-admin: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with(admin::UsageText())) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // An unknown command is named, escaped.
  const Result unknown = RunAdmin({"\x1b[2Jwipe"}, "");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(unknown.err.starts_with("kalvira-admin: unknown command \"\\x1B[2Jwipe\"\n"))
      << unknown.err;

  // help writes the usage to standard output and exits with 0.
  const Result help = RunAdmin({"help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, admin::UsageText());
}

TEST(KalviraAdminOfflineTest, ServiceFailuresExitWithOne) {
  // An unreachable service gives status 1 and an error of exactly one line.
  Result r = RunAdmin({"user", "list"}, "mysql://u:p@127.0.0.1:1/none");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("kalvira-admin: ")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  // Text that is not a URL, and then a URL without a schema, each give their own exact message.
  r = RunAdmin({"user", "list"}, "not-a-url");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kalvira-admin: Invalid KALVIRA_SERVICE value\n");

  r = RunAdmin({"user", "add", "a@b", "pw"}, "mysql://u:p@127.0.0.1:1/");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kalvira-admin: KALVIRA_SERVICE names no schema\n");
}

TEST(KalviraAdminOfflineTest, ServiceErrorsNeverShowThePassword) {
  // Uses the real test service, with a password that is sure to be wrong.
  ASSERT_TEST_SERVICE(service);
  ServiceUrl wrong = service;
  wrong.password = "wrong-" + service.password;
  // message list has to connect, so the server's refusal is what the tool reports.
  const Result r = RunAdmin({"message", "list"}, UrlOf(wrong));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Access denied"), std::string::npos) << r.err;
  // The server's "Access denied" text is passed on, but the password from the URL never appears in
  // it.
  EXPECT_EQ(r.err.find(wrong.password), std::string::npos) << r.err;
}

TEST(ListFieldTest, EscapesWhatWouldBreakALineOrDriveTheTerminal) {
  // Plain text, Cyrillic and € pass through unchanged.
  EXPECT_EQ(admin::ListField("plain Ёж €"), "plain Ёж €");
  // Backslash is doubled, and tab, newline and carriage return become \t, \n and \r.
  EXPECT_EQ(admin::ListField("a\\b\tc\nd\re"), "a\\\\b\\tc\\nd\\re");
  // ESC, DEL and 0x01 become \x followed by two uppercase hex digits.
  EXPECT_EQ(admin::ListField("\x1b[2J\x7f\x01"), "\\x1B[2J\\x7F\\x01");
  EXPECT_EQ(admin::ListField("\xC2\x98"), "\\u0098");
  // An invalid byte such as 0xFF becomes EF BF BD, the UTF-8 form of the replacement character
  // U+FFFD.
  EXPECT_EQ(admin::ListField("bad \xFF"), "bad \xEF\xBF\xBD");
}

}  // namespace
}  // namespace kalvira
