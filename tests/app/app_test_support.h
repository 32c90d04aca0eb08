// Shared by the GUI tests: one QApplication on the offscreen platform, a recorder that takes
// the place of message boxes, and the disk images the windows are driven on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_context.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vellumar::test::app {

inline QApplication& EnsureApplication() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *application;
}

// Every box shown while it lives, in order; questions get the answer given.
class BoxRecorder {
 public:
  struct Box {
    QString caption;
    QString text;
  };
  explicit BoxRecorder(bool answer = true) {
    vellumar::app::SetMessageBoxHook({[this](MessageKind, const QString& caption, const QString& text) {
                                        boxes.push_back({caption, text});
                                      },
                                      [this, answer](const QString& caption, const QString& text) {
                                        boxes.push_back({caption, text});
                                        return answer;
                                      }});
  }
  ~BoxRecorder() { vellumar::app::SetMessageBoxHook({}); }
  bool Saw(const QString& text) const {
    for (const Box& b : boxes)
      if (b.text == text) return true;
    return false;
  }
  std::vector<Box> boxes;
};

// Handles events until done() holds or the time is up; false on time-out.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Acts on the next modal dialog of type Dialog as soon as it shows.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    timer->stop();
    timer->deleteLater();
    act(*dialog);
  });
  timer->start();
}

// A main frame over its own disk list for each test; boxes shown while it closes are dropped.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    frame_ = std::make_unique<vellumar::app::CMainFrame>(context_);
  }
  void TearDown() override {
    BoxRecorder late;
    frame_.reset();
  }

  vellumar::app::AppContext context_;
  std::unique_ptr<vellumar::app::CMainFrame> frame_;
};

inline std::string SampleImage() { return std::string(VELLUMAR_BINARY_DIR) + "/samples/sample.img"; }

inline nlohmann::json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

// The fixture tests/fixtures/FOLDER/NAME.img.xz unpacked into dir; empty when xz fails.
inline std::string UnpackFixture(const TempDir& dir, const std::string& folder, const std::string& name) {
  const std::filesystem::path source =
      std::filesystem::path(VELLUMAR_SOURCE_DIR) / "tests/fixtures" / folder / (name + ".img.xz");
  const std::string packed = dir.File(name + ".img.xz");
  std::filesystem::copy_file(source, packed);
  if (RunTool({"xz", "-d", packed}).status != 0) return {};
  return dir.File(name + ".img");
}

// The kernel-made fixture NAME (tests/fixtures/xfs/NAME.img.xz) unpacked into dir.
inline std::string UnpackXfsFixture(const TempDir& dir, const std::string& name) {
  return UnpackFixture(dir, "xfs", name);
}

}  // namespace vellumar::test::app

// Failures print texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
