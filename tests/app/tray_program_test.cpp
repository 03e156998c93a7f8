// The running program on a real X server (Xvfb) of the test's own, without a window
// manager and, at first, without any tray; then the test becomes an XEmbed tray (it takes
// the _NET_SYSTEM_TRAY_S0 selection, as panels do) and clicks the icon it was given, as a
// listener would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "radio/list_file.h"
#include "tests/audio/mp3_fixtures.h"
#include "tests/support/test_support.h"

namespace kalvira {
namespace {

namespace fs = std::filesystem;

// An X server for the test alone; the display number comes from -displayfd.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The test's side of the X server: finding the program's window, a window manager's close
// request, and (when asked) the tray.
class XClient {
 public:
  explicit XClient(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~XClient() { xcb_disconnect(connection_); }

  bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  std::string TextProperty(xcb_window_t window, const char* name) {
    auto* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string text;
    if (reply != nullptr) {
      text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return text;
  }

  std::vector<xcb_atom_t> AtomsProperty(xcb_window_t window, const char* name) {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, Atom(name), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply != nullptr) {
      const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
  }

  // The top-level window whose title begins with `title` (Qt adds the application's
  // name), if one exists, mapped or not.
  std::optional<xcb_window_t> FindWindow(const std::string& title) {
    auto* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr);
    std::optional<xcb_window_t> found;
    if (tree != nullptr) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (TextProperty(children[i], "_NET_WM_NAME").rfind(title, 0) == 0) found = children[i];
      }
    }
    std::free(tree);
    return found;
  }

  bool Viewable(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
  }

  // What a window manager sends for the close button of a frame.
  void RequestClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  // Becomes the screen's tray: owns the selection and tells every client, as the system
  // tray protocol says.
  void BecomeTray() {
    tray_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, tray_, screen_->root, 0, 0, 64, 32, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
    xcb_map_window(connection_, tray_);
    const xcb_atom_t selection = Atom("_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(connection_, tray_, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = screen_->root;
    event.type = Atom("MANAGER");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = selection;
    event.data.data32[2] = tray_;
    xcb_send_event(connection_, 0, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  // Reads what has arrived: requests to dock (the icon is embedded at the tray's left
  // edge) and the iconify requests of windows (ICCCM's WM_CHANGE_STATE).
  void Drain() {
    const xcb_atom_t opcode = Atom("_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t change_state = Atom("WM_CHANGE_STATE");
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->type == opcode && message->data.data32[1] == 0) {
          docked_icon = message->data.data32[2];
          xcb_reparent_window(connection_, *docked_icon, tray_, 0, 0);
          const uint32_t size[] = {22, 22};
          xcb_configure_window(connection_, *docked_icon,
                               XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
          xcb_map_window(connection_, *docked_icon);
          xcb_flush(connection_);
        } else if (message->type == change_state && message->data.data32[0] == 3) {
          iconify_requests.push_back(message->window);
        }
      }
      std::free(event);
    }
  }

  std::optional<xcb_window_t> docked_icon;
  std::vector<xcb_window_t> iconify_requests;

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t tray_ = XCB_NONE;
};

TEST(TrayProgramTest, WithoutATrayInTheTaskBarThenALaterTrayGetsTheIcon) {
  const char* build = std::getenv("KALVIRA_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string program = std::string(build) + "/app/kalvira";
  if (!fs::exists(program)) GTEST_SKIP() << "kalvira is not built in this tree";
  XServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  XClient x(server.Display());
  ASSERT_TRUE(x.Connected());

  testing::TempDir dir;
  const std::string folder = dir.path().string() + "/";
  fs::create_directories(folder + "templates");
  ASSERT_TRUE(testing::MakeMp3(folder + "templates/jingle.mp3", testing::Mp3Recipe(44100, 2, 1.0)));
  WriteProfileString(folder + "config.ini", "ZAMRACONFIG", "sfx_w1", "jingle.mp3");
  WriteListFile(folder + "rallfm.lfm", {folder + "templates/jingle.mp3"});
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("KALVIRA_PROGRAM_DIR", folder.c_str(), 1);
    ::setenv("KALVIRA_AUDIO_OUT", "none", 1);
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no StatusNotifierItem host either
    if (std::freopen((folder + "stderr.log").c_str(), "w", stderr) == nullptr) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  struct Killer {
    pid_t pid;
    ~Killer() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } killer{pid};

  const auto main_window = [&] { return x.FindWindow("Kalvira 5 "); };
  const auto shown = [&] {
    x.Drain();
    const auto window = main_window();
    return window && x.Viewable(*window);
  };
  ASSERT_TRUE(testing::WaitUntil(shown)) << testing::ReadFileBytes(folder + "stderr.log");

  // No tray: a normal window with a task-bar entry, minimised (not hidden) on a close.
  xcb_window_t window = *main_window();
  const std::vector<xcb_atom_t> types = x.AtomsProperty(window, "_NET_WM_WINDOW_TYPE");
  EXPECT_NE(std::find(types.begin(), types.end(), x.Atom("_NET_WM_WINDOW_TYPE_NORMAL")),
            types.end());
  EXPECT_EQ(std::find(types.begin(), types.end(), x.Atom("_NET_WM_WINDOW_TYPE_UTILITY")),
            types.end());
  for (const xcb_atom_t state : x.AtomsProperty(window, "_NET_WM_STATE"))
    EXPECT_NE(state, x.Atom("_NET_WM_STATE_SKIP_TASKBAR"));
  x.RequestClose(window);
  EXPECT_TRUE(testing::WaitUntil([&] {
    x.Drain();
    return !x.iconify_requests.empty();
  })) << "the window did not ask to be minimised";
  EXPECT_TRUE(shown()) << "the window was hidden with no tray to bring it back";
  EXPECT_FALSE(x.docked_icon);

  // A tray comes: the icon docks in it; a close now hides the window to it, and a single
  // click on the icon brings the window back.
  x.BecomeTray();
  ASSERT_TRUE(testing::WaitUntil([&] {
    x.Drain();
    return x.docked_icon.has_value();
  })) << "the icon never came to the tray";
  x.RequestClose(*main_window());
  ASSERT_TRUE(testing::WaitUntil([&] { return !shown(); })) << "not hidden to the tray";
  ASSERT_TRUE(
      testing::RunCommand("DISPLAY=" + server.Display() + " xdotool mousemove --sync 8 8 click 1"));
  EXPECT_TRUE(testing::WaitUntil(shown)) << "a click on the icon did not bring it back";
}

}  // namespace
}  // namespace kalvira
