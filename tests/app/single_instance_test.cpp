// The single-instance channel: a later launch reaches the running instance over a
// local socket in a private runtime folder and hands on its activation tokens.
#include "platform/qt/single_instance.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace clikora::testing {
namespace {

using platform::LaunchActivation;
using platform::SingleInstance;

class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstanceTest() {
    // The instances keep their socket and lock in this private folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    primary = std::make_unique<SingleInstance>(QStringLiteral("clikora-test"));
    primary->setActivationHandler(
        [this](const LaunchActivation& launch) { heard.push_back(launch); });
  }
  ~SingleInstanceTest() override { qunsetenv("XDG_RUNTIME_DIR"); }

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

  int argc = 1;
  char name[8] = "clikora";
  char* argv[2] = {name, nullptr};
  QCoreApplication application{argc, argv};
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
