// The single-instance channel: a later launch reaches the running instance over a
// local socket in a private runtime folder and hands on its activation tokens.
#include "platform/qt/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace clikora::testing {
namespace {

using platform::LaunchActivation;
using platform::SingleInstance;

// Lowers the soft limit on open descriptors while it lives: `spare` more may be
// opened, above those open now.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t spare) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowestFree);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + spare;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit saved_{};
};

sockaddr_un socketAddress(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray native = QFile::encodeName(path);
  std::memcpy(address.sun_path, native.constData(),
              std::min(static_cast<std::size_t>(native.size()), sizeof(address.sun_path) - 1));
  return address;
}

// True once the other end has closed the connection.
bool hungUp(int descriptor) {
  char byte = 0;
  const ssize_t got = ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceTest() {
    // The instances keep their socket and lock in this private folder, and fall
    // back to one in this temporary folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    primary = std::make_unique<SingleInstance>(QStringLiteral("clikora-test"));
    primary->setActivationHandler(
        [this](const LaunchActivation& launch) { heard.push_back(launch); });
  }
  ~SingleInstanceTest() override {
    qunsetenv("XDG_RUNTIME_DIR");
    if (hadTemporary) {
      qputenv("TMPDIR", savedTemporary);
    } else {
      qunsetenv("TMPDIR");
    }
  }

  // Runs the event loop until `done`, for a bounded time.
  static bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents();
    return done();
  }

  // Claims as a later launch would, and waits for the running instance to hear it.
  void launchAgain(const LaunchActivation& launch) {
    SingleInstance second(QStringLiteral("clikora-test"));
    ASSERT_EQ(second.claim(launch), SingleInstance::Role::secondary)
        << second.errorText().toStdString();
    const std::size_t before = heard.size();
    ASSERT_TRUE(runUntil([&] { return heard.size() > before; }));
  }

  // Sends `bytes` in pieces over a socket of its own, as a foreign peer might.
  void sendRaw(const std::vector<QByteArray>& pieces) {
    QLocalSocket socket;
    socket.connectToServer(primary->socketPath());
    ASSERT_TRUE(socket.waitForConnected(5000));
    for (const QByteArray& piece : pieces) {
      socket.write(piece);
      ASSERT_TRUE(socket.waitForBytesWritten(5000));
      QCoreApplication::processEvents();
    }
    socket.disconnectFromServer();
  }

  // Runs the event loop for a while, for what has no event to wait for.
  static void runFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QCoreApplication::processEvents();
  }

  // Connects `descriptor`, a socket made beforehand, to the running instance
  // without blocking: a full queue is waited out while the instance takes peers.
  bool connectPeer(int descriptor) {
    const sockaddr_un address = socketAddress(primary->socketPath());
    QElapsedTimer clock;
    clock.start();
    while (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
           0) {
      if (errno != EAGAIN || clock.elapsed() > 10000) return false;
      QCoreApplication::processEvents();
    }
    return true;
  }

  int argc = 1;
  char name[8] = "clikora";
  char* argv[2] = {name, nullptr};
  QCoreApplication application{argc, argv};
  const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray savedTemporary = qgetenv("TMPDIR");
  QTemporaryDir temporary;
  QTemporaryDir runtime;
  std::unique_ptr<SingleInstance> primary;
  std::vector<LaunchActivation> heard;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsActivationTokensToTheRunningInstance) {
  ASSERT_EQ(primary->claim({}), SingleInstance::Role::primary)
      << primary->errorText().toStdString();
  const QByteArray tooLong(LaunchActivation::maximumTokenBytes + 1, 'x');
  const QByteArray longest(LaunchActivation::maximumTokenBytes, 'x');
  struct Case {
    const char* name;
    LaunchActivation launch;
    LaunchActivation expected;
  };
  const Case cases[] = {
      {"none", {}, {}},
      {"a Wayland token", {"sway/1a2b-3c", {}}, {"sway/1a2b-3c", {}}},
      {"an X11 startup id",
       {{}, "xfce4-panel-1234-host-0_TIME98765"},
       {{}, "xfce4-panel-1234-host-0_TIME98765"}},
      {"both", {"tok", "id_TIME1"}, {"tok", "id_TIME1"}},
      {"the longest token", {longest, {}}, {longest, {}}},
      // A token the desktop could not have made is left behind, the request still goes.
      {"a token with a space", {"two words", "id"}, {{}, "id"}},
      {"a token with a line break", {"tok\nxdg-activation-token x", {}}, {}},
      {"a token too long", {tooLong, {}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launchAgain(c.launch);
    EXPECT_EQ(heard.back(), c.expected);
  }
  EXPECT_EQ(heard.size(), std::size(cases));
}

TEST_F(SingleInstanceTest, OnlyAWholeWellFormedRequestIsHeard) {
  ASSERT_EQ(primary->claim({}), SingleInstance::Role::primary);
  const std::vector<std::vector<QByteArray>> refused = {
      {"show\n"},  // never finished
      {"hello\n\n"},
      {"show\nxdg-activation-token\n\n"},
      {"show\nxdg-activation-token a b\n\n"},
      {"show\nxdg-activation-token a\nxdg-activation-token b\n\n"},
      {"show\nunknown-key a\n\n"},
      {"show\n" + QByteArray(4096, 'x')},
  };
  for (const auto& pieces : refused) {
    SCOPED_TRACE(pieces.front().left(40).toStdString());
    sendRaw(pieces);
    // The next, well-formed request is the one heard.
    sendRaw({"sh", "ow\nxdg-activation-token t", "ok\n", "\n"});
    ASSERT_TRUE(runUntil([&] { return !heard.empty(); }));
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_EQ(heard.back(), (LaunchActivation{"tok", {}}));
    heard.clear();
  }
}

TEST_F(SingleInstanceTest, TheRuntimeFolderIsUsedOnlyWhenItIsTheUsersAlone) {
  QTemporaryDir base;
  const QString fallback = temporary.path() + QStringLiteral("/clikora-%1").arg(::getuid());
  struct Case {
    const char* name;
    mode_t mode;
    bool ownedByAnother;
    bool asLink;
    bool used;
  };
  const Case cases[] = {
      {"private", 0700, false, false, true},
      {"shared with the sticky bit", 01777, false, false, false},
      {"open to the group", 0770, false, false, false},
      {"readable by others", 0705, false, false, false},
      {"a link to a private folder", 0700, false, true, false},
      {"another user's", 0700, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ownedByAnother && ::geteuid() != 0) continue;  // only root can give a folder away
    const QString folder = base.path() + "/" + QString::fromLatin1(c.name).replace(' ', '-');
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
    if (c.ownedByAnother) {
      ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }
    QString runtimePath = folder;
    if (c.asLink) {
      runtimePath = folder + "-link";
      ASSERT_TRUE(QFile::link(folder, runtimePath));
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimePath));
    const SingleInstance instance(QStringLiteral("clikora-folder-test"));
    const QString expected = c.used ? runtimePath : fallback;
    EXPECT_EQ(instance.socketPath().toStdString(),
              (expected + QStringLiteral("/clikora-folder-test.socket")).toStdString());
  }
}

// A listener of another user at the socket (root can make one here) hears nothing
// of the launch: the launch checks who listens before it sends its tokens.
TEST_F(SingleInstanceTest, ALaunchSendsNothingToAListenerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a listener of another user needs root";
  // The lock is held, as by a running instance.
  QLockFile held(primary->lockPath());
  ASSERT_TRUE(held.tryLock(0));
  int ready[2] = {-1, -1};
  int report[2] = {-1, -1};
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const sockaddr_un address = socketAddress(primary->socketPath());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Binds as root in the private folder, then listens as nobody: the listener's
    // credentials are those it listens with. Reports how many bytes it received.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listening < 0 ||
        ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(listening, 4) != 0)
      ::_exit(2);
    if (::write(ready[1], "r", 1) != 1) ::_exit(3);
    pollfd waiting{listening, POLLIN, 0};
    if (::poll(&waiting, 1, 20000) != 1) ::_exit(4);
    const int connection = ::accept(listening, nullptr, nullptr);
    long received = 0;
    char buffer[256];
    for (pollfd incoming{connection, POLLIN, 0}; ::poll(&incoming, 1, 20000) == 1;) {
      const ssize_t got = ::read(connection, buffer, sizeof(buffer));
      if (got <= 0) break;
      received += got;
    }
    if (::write(report[1], &received, sizeof(received)) != sizeof(received)) ::_exit(5);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(report[1]);
  char signal = 0;
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);

  SingleInstance launch(QStringLiteral("clikora-test"));
  EXPECT_EQ(launch.claim({"secret-token", "id_TIME1"}), SingleInstance::Role::failed);
  EXPECT_TRUE(launch.errorText().contains(QStringLiteral("another user")))
      << launch.errorText().toStdString();
  long received = -1;
  EXPECT_EQ(::read(report[0], &received, sizeof(received)), static_cast<ssize_t>(sizeof(received)));
  EXPECT_EQ(received, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(ready[0]);
  ::close(report[0]);
  ::unlink(QFile::encodeName(primary->socketPath()).constData());
}

TEST_F(SingleInstanceTest, RunningOutOfDescriptorsPausesTheListeningAndNeverEndsIt) {
  ASSERT_EQ(primary->claim({}), SingleInstance::Role::primary);
  // A launch whose request comes while no descriptor is left to take it.
  const int early = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_TRUE(connectPeer(early));
  const QByteArray request = "show\nxdg-activation-token early\n\n";
  ASSERT_EQ(::write(early, request.constData(), static_cast<std::size_t>(request.size())),
            request.size());
  {
    const DescriptorLimit none(0);
    // Long enough for a failed accept, a pause and another failed accept.
    runFor(300);
    EXPECT_TRUE(QFile::exists(primary->socketPath()));
    EXPECT_TRUE(heard.empty());
  }
  // Descriptors to spare again: the waiting request is heard, and so is a new launch.
  ASSERT_TRUE(runUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard.front(), (LaunchActivation{"early", {}}));
  launchAgain({"later", {}});
  EXPECT_EQ(heard.back(), (LaunchActivation{"later", {}}));
  ::close(early);
}

TEST_F(SingleInstanceTest, IdlePeersCannotUseUpTheDescriptors) {
  ASSERT_EQ(primary->claim({}), SingleInstance::Role::primary);
  std::vector<int> peers(64);
  for (int& peer : peers) peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  {
    // Room for a few more descriptors than the instance serves at once.
    const DescriptorLimit few(24);
    for (std::size_t i = 0; i < peers.size(); ++i)
      ASSERT_TRUE(connectPeer(peers[i])) << "peer " << i << ": " << std::strerror(errno);
    const auto stillOpen = [&] {
      return std::count_if(peers.begin(), peers.end(), [](int peer) { return !hungUp(peer); });
    };
    // The oldest idle peers are let go, the newest still wait for their request.
    ASSERT_TRUE(runUntil([&] { return stillOpen() <= 16; })) << stillOpen();
    EXPECT_TRUE(hungUp(peers.front()));
    EXPECT_FALSE(hungUp(peers.back()));
    EXPECT_TRUE(QFile::exists(primary->socketPath()));
    launchAgain({"through", {}});
    EXPECT_EQ(heard.back(), (LaunchActivation{"through", {}}));
  }
  for (int peer : peers) ::close(peer);
}

TEST_F(SingleInstanceTest, TheLaunchTokensComeFromTheEnvironmentWhenUsable) {
  struct Case {
    const char* token;
    const char* startupId;
    LaunchActivation expected;
  };
  const Case cases[] = {
      {"abc", "id_TIME7", {"abc", "id_TIME7"}},
      {nullptr, nullptr, {}},
      {"", "with space", {}},
      {"caf\xc3\xa9", "ok", {{}, "ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token == nullptr ? "unset" : c.token);
    for (const auto& [variable, value] : {std::pair{"XDG_ACTIVATION_TOKEN", c.token},
                                          std::pair{"DESKTOP_STARTUP_ID", c.startupId}}) {
      if (value == nullptr) {
        qunsetenv(variable);
      } else {
        qputenv(variable, value);
      }
    }
    EXPECT_EQ(LaunchActivation::fromEnvironment(), c.expected);
  }
  qunsetenv("XDG_ACTIVATION_TOKEN");
  qunsetenv("DESKTOP_STARTUP_ID");
}

}  // namespace
}  // namespace clikora::testing
