#include "tools/kalvira-admin/admin.h"

#include <charconv>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "base/cp1251.h"
#include "base/exception.h"
#include "base/text.h"
#include "dbclient/my_connection.h"
#include "dbclient/my_errors.h"
#include "dbclient/my_query.h"
#include "online/credential_cipher.h"
#include "online/listener_account.h"
#include "online/service_config.h"
#include "online/service_schema.h"
#include "online/sql_text.h"

namespace kalvira::admin {
namespace {

constexpr std::string_view kProgram = "kalvira-admin";
constexpr int kUnknownDatabase = 1049;

constexpr std::string_view kUsageText =
    R"(Usage: kalvira-admin COMMAND [ARGUMENTS]

Manages the Kalvira online service: its tables, accounts, chat, announced version and
plug-ins. Connects to KALVIRA_SERVICE (mysql://user:password@host:port/schema,
percent-encoded where needed) or, when that is unset, to the program's own service.
Use an administrative account: one that may create tables, users and grants.

Commands:
  schema                             create the schema and its tables where missing
  user add EMAIL PASSWORD            add an account; PASSWORD "-" reads it from a line
                                     of standard input, out of sight of other users
  user ban EMAIL                     lock an account out of the login
  user unban EMAIL                   let it log in again
  user list                          list accounts: id, e-mail address, active/banned
  listener-account NAME              create or update the account the program connects
                                     with, its password read from a line of standard
                                     input: it may do what the program's statements
                                     need in this schema and nothing else (run
                                     "schema" first; running it again changes nothing)
  message post NICK TEXT             post a chat message under NICK (the chat's
                                     one-a-minute rule does not hold this one back)
  message list                       list chat messages: id, nick, text
  version set NUMBER LINK            announce version NUMBER (8 digits: 50091215 is
                                     5.0 BUILD 091215) and its download page
  plugin add NAME SIZE VERSION LINK  offer a plug-in (SIZE in kilobytes)
  plugin list                        list plug-ins: id, name, size, version, link
  encrypt TEXT                       print the stored form of a password
  decrypt TEXT                       print the password of a stored form
  help                               print this text

Text is UTF-8. The service keeps Windows-1251: other characters are stored as "?"
(a warning says so). E-mail addresses match regardless of letter case. Lists print
one row per line, fields separated by tabs; inside a field \\, \t, \n, \r and \xHH
stand for a backslash, tab, line feed, carriage return and other control characters.

Exit status: 0 success, 1 failure (with the error), 2 wrong usage.
)";

// Wrong usage: the message, then the usage text, and exit status 2.
class UsageError : public Exception {
 public:
  using Exception::Exception;
};

// Exit status 1 with the message.
class Failure : public Exception {
 public:
  using Exception::Exception;
};

// One line of an error, readable and harmless for the terminal.
std::string ErrorLine(std::string_view message) {
  std::string joined;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
      joined += ' ';
      ++i;
    } else {
      joined += message[i];
    }
  }
  std::string_view line = TrimBlanks(joined);
  // A server error begins with "#" and its SQL state; put the state last.
  constexpr std::size_t kStateLength = 5;
  if (line.size() > kStateLength + 1 && line[0] == '#') {
    return ListField(line.substr(kStateLength + 1)) + " (SQL state " +
           ListField(line.substr(1, kStateLength)) + ")";
  }
  return ListField(line);
}

// Decimal digits only, at most `max_digits`, value at most `max`.
std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::size_t max_digits,
                                          std::uint64_t max) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > max) return std::nullopt;
  return value;
}

// The connection and the one query object the tool runs its statements on.
class Service {
 public:
  // The program's own service settings (or KALVIRA_SERVICE).
  Service() {
    ConfigureServiceConnection(connection_);
    query_.SetConnection(&connection_);
  }

  TMyConnection& connection() { return connection_; }
  TMyQuery& query() { return query_; }

  // Runs one statement; a statement with rows leaves the query open on them.
  TMyQuery& Execute(const std::string& sql) {
    query_.Close();
    query_.SetSQL(sql);
    query_.Execute();
    return query_;
  }

 private:
  TMyConnection connection_{"dbfncn"};
  TMyQuery query_{"dfqup"};
};

class Admin {
 public:
  Admin(std::istream& in, std::ostream& out, std::ostream& err) : in_(in), out_(out), err_(err) {}

  void Run(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    const std::string sub = args.size() > 1 ? args[1] : std::string();
    auto arity = [&](std::size_t words, std::size_t count) {
      if (args.size() != words + count) {
        throw UsageError("wrong number of arguments for \"" + command +
                         (words > 1 ? " " + sub : std::string()) + "\"");
      }
    };
    if (command == "help" || command == "--help" || command == "-h") {
      arity(1, 0);
      out_ << kUsageText;
    } else if (command == "encrypt") {
      arity(1, 1);
      WarnOutsideCp1251("TEXT", args[1]);
      out_ << EncryptCredential(args[1]) << '\n';
    } else if (command == "decrypt") {
      arity(1, 1);
      out_ << DecryptCredential(args[1]) << '\n';
    } else if (command == "schema") {
      arity(1, 0);
      CreateSchema();
    } else if (command == "user" && sub == "add") {
      arity(2, 2);
      AddUser(args[2], args[3] == "-" ? ReadPassword() : args[3]);
    } else if (command == "user" && (sub == "ban" || sub == "unban")) {
      arity(2, 1);
      SetBanned(args[2], sub == "ban");
    } else if (command == "user" && sub == "list") {
      arity(2, 0);
      List("SELECT id, email, is_banned FROM ut_users ORDER BY id", [&](TMyQuery& q) {
        return q.FieldNamed("id").TextValue() + '\t' +
               ListField(q.FieldNamed("email").TextValue()) + '\t' +
               (q.FieldNamed("is_banned").IntValue() == 0 ? "active" : "banned");
      });
    } else if (command == "listener-account") {
      arity(1, 1);
      ProvideListener(args[1]);
    } else if (command == "message" && sub == "post") {
      arity(2, 2);
      WarnOutsideCp1251("NICK", args[2]);
      WarnOutsideCp1251("TEXT", args[3]);
      Service& service = Connect();
      // The operator is not held to the listeners' wait; the nick's wait starts afresh.
      service.Execute("DELETE FROM ut_nick_waits WHERE user = " + QuoteSqlText(args[2]));
      // The statement the program itself sends for a chat message.
      service.Execute("insert into ut_messages (user,message) values (" + QuoteSqlText(args[2]) +
                      "," + QuoteSqlText(args[3]) + ")");
    } else if (command == "message" && sub == "list") {
      arity(2, 0);
      List("SELECT id, user, message FROM ut_messages ORDER BY id", [&](TMyQuery& q) {
        return q.FieldNamed("id").TextValue() + '\t' + ListField(q.FieldNamed("user").TextValue()) +
               '\t' + ListField(q.FieldNamed("message").TextValue());
      });
    } else if (command == "version" && sub == "set") {
      arity(2, 2);
      SetVersion(args[2], args[3]);
    } else if (command == "plugin" && sub == "add") {
      arity(2, 4);
      AddPlugin(args[2], args[3], args[4], args[5]);
    } else if (command == "plugin" && sub == "list") {
      arity(2, 0);
      List("select * from ut_plugins", [&](TMyQuery& q) {
        std::string line = q.FieldNamed("id").TextValue();
        for (const char* name : {"name", "size", "version", "link"}) {
          line += '\t' + ListField(q.FieldNamed(name).TextValue());
        }
        return line;
      });
    } else if (command == "user" || command == "message" || command == "version" ||
               command == "plugin") {
      throw UsageError("unknown command \"" + command + (sub.empty() ? "" : " " + sub) + "\"");
    } else {
      throw UsageError("unknown command \"" + command + "\"");
    }
  }

 private:
  // The service connection with the schema selected (not yet connected).
  Service& Connect() {
    if (!service_) {
      settings_ = ServiceConnectionSettings();
      if (settings_.database.empty()) throw Failure("KALVIRA_SERVICE names no schema");
      service_ = std::make_unique<Service>();
    }
    return *service_;
  }

  void CreateSchema() {
    Service& service = Connect();
    try {
      service.Execute("SELECT DATABASE()");
    } catch (const EMyError& e) {
      if (e.ErrorCode() != kUnknownDatabase) throw;
      service.connection().SetDatabase("");
      service.Execute("CREATE DATABASE IF NOT EXISTS " + QuoteSqlIdentifier(settings_.database) +
                      " DEFAULT CHARACTER SET cp1251");
      service.connection().SetDatabase(settings_.database);
    }
    for (const std::string& statement : ServiceSchemaStatements()) service.Execute(statement);
  }

  std::string ReadPassword() {
    std::string line;
    if (!std::getline(in_, line)) throw Failure("no password on standard input");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  void ProvideListener(const std::string& name) {
    if (!IsListenerAccountName(name)) {
      throw UsageError("NAME must be 1 to 80 letters, digits, \"_\", \"-\" or \".\"");
    }
    const std::string password = ReadPassword();
    if (password.empty()) throw Failure("the listener account needs a password");
    WarnOutsideCp1251("PASSWORD", password);
    Service& service = Connect();
    const ListenerAccountOutcome outcome =
        ProvideListenerAccount(service.query(), settings_.database, name, password);
    if (outcome.revoked_extras) {
      err_ << kProgram << ": note: " << name
           << " held more than a listener needs; that is revoked now, but connections opened "
              "before keep global and schema privileges until they reconnect\n";
    }
  }

  void AddUser(const std::string& email, const std::string& password) {
    WarnOutsideCp1251("EMAIL", email);
    WarnOutsideCp1251("PASSWORD", password);
    try {
      Connect().Execute("INSERT INTO ut_users (email, password, is_banned) VALUES (" +
                        QuoteSqlText(email) + ", " + QuoteSqlText(EncryptCredential(password)) +
                        ", 0)");
    } catch (const EMyError& e) {
      if (e.IsKeyViolation()) {
        throw Failure("an account with the e-mail address \"" + email + "\" already exists");
      }
      throw;
    }
  }

  void SetBanned(const std::string& email, bool banned) {
    Service& service = Connect();
    const std::string where = " WHERE email = " + QuoteSqlText(email);
    TMyQuery& count = service.Execute("SELECT COUNT(*) AS n FROM ut_users" + where);
    if (count.FieldNamed("n").IntValue() == 0) {
      throw Failure("no account with the e-mail address \"" + email + "\"");
    }
    service.Execute(std::string("UPDATE ut_users SET is_banned = ") + (banned ? "1" : "0") + where);
  }

  void SetVersion(const std::string& number, const std::string& link) {
    if (number.size() != 8 || number[0] == '0' || !ParseDecimal(number, 8, 99999999)) {
      throw UsageError("NUMBER must be 8 decimal digits, the first not 0, like 50091215");
    }
    WarnOutsideCp1251("LINK", link);
    Connect().Execute("INSERT INTO ut_versions (id_main, version, link) VALUES (0, " + number +
                      ", " + QuoteSqlText(link) +
                      ") ON DUPLICATE KEY UPDATE version = VALUES(version), link = VALUES(link)");
  }

  void AddPlugin(const std::string& name, const std::string& size, const std::string& version,
                 const std::string& link) {
    const auto kilobytes = ParseDecimal(size, 10, 4294967295u);
    if (!kilobytes) throw UsageError("SIZE must be a whole number of kilobytes");
    WarnOutsideCp1251("NAME", name);
    WarnOutsideCp1251("VERSION", version);
    WarnOutsideCp1251("LINK", link);
    Connect().Execute("INSERT INTO ut_plugins (name, size, version, link) VALUES (" +
                      QuoteSqlText(name) + ", " + std::to_string(*kilobytes) + ", " +
                      QuoteSqlText(version) + ", " + QuoteSqlText(link) + ")");
  }

  template <class Line>
  void List(const std::string& sql, Line line) {
    TMyQuery& query = Connect().Execute(sql);
    for (; !query.AtEnd(); query.MoveNext()) out_ << line(query) << '\n';
  }

  // Names the argument, never shows its value (it may be a password).
  void WarnOutsideCp1251(std::string_view what, const std::string& value) {
    if (FitsCp1251(value)) return;
    err_ << kProgram << ": warning: " << what
         << " has characters outside Windows-1251; they are kept as \"?\"\n";
  }

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  ServiceSettings settings_;
  std::unique_ptr<Service> service_;
};

}  // namespace

std::string UsageText() {
  return std::string(kUsageText);
}

std::string ListField(std::string_view text) {
  std::string out;
  ForEachCodePoint(text, [&out](char32_t c) {
    switch (c) {
      case '\\':
        out += "\\\\";
        return;
      case '\t':
        out += "\\t";
        return;
      case '\n':
        out += "\\n";
        return;
      case '\r':
        out += "\\r";
        return;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      AppendHexByte(out, static_cast<unsigned char>(c));
    } else if (c >= 0x80 && c <= 0x9F) {
      out += "\\u00";
      AppendHexByte(out, static_cast<unsigned char>(c));
    } else if (c == kInvalidCodePoint) {
      out += "\xEF\xBF\xBD";  // U+FFFD
    } else {
      AppendUtf8(out, c);
    }
  });
  return out;
}

int RunAdmin(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  try {
    Admin(in, out, err).Run(args);
    out.flush();
    return kSuccess;
  } catch (const UsageError& e) {
    err << kProgram << ": " << ListField(e.what()) << "\n\n" << kUsageText;
    return kUsage;
  } catch (const std::exception& e) {
    err << kProgram << ": " << ErrorLine(e.what()) << '\n';
    return kFailure;
  }
}

}  // namespace kalvira::admin
