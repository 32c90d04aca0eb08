// vellumar-gui [--no-devices] [IMAGE...]: the workstation. A splash is shown while the
// machine's disks are discovered and the images named are opened.
#include <QApplication>
#include <QScreen>
#include <QSplashScreen>
#include <QStringList>
#include <cstring>

#include "app/app_context.h"
#include "app/icons.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/texts.h"

namespace {

// Messages raised before the frame exists, shown in boxes without a parent.
class BoxMessages : public vellumar::Messages {
 public:
  void Show(vellumar::MessageKind kind, const vellumar::MessageText& title, const vellumar::MessageText& text) override {
    vellumar::app::ShowMessage(nullptr, kind, vellumar::app::T(title), vellumar::app::T(text));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VellumarForXfs"));
  // Comes before the splash and the discovery, so that messages they lead to are already in the
  // chosen language.
  vellumar::app::SetLanguage(vellumar::app::StartLanguage());
  bool devices = true;
  QStringList images;
  for (const QString& arg : QApplication::arguments().mid(1)) {
    if (arg == QStringLiteral("--no-devices")) {
      devices = false;
    } else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
      std::fputs(
          "usage: vellumar-gui [--no-devices] [IMAGE...]\n"
          "  --no-devices  list only the images named, not the machine's disks\n",
          stdout);
      return 0;
    } else {
      images << arg;
    }
  }

  QSplashScreen splash(vellumar::app::SplashPixmap(vellumar::app::kFrameTitle));
  splash.setWindowTitle(vellumar::app::kFrameTitle);
  splash.setCursor(Qt::UpArrowCursor);
  splash.show();
  // The event loop is not running yet; this lets the splash be painted before the discovery blocks
  // the thread.
  QApplication::processEvents();

  // Declared before the frame, which keeps a reference to it, so it is destroyed after the frame.
  vellumar::app::AppContext context;
  BoxMessages messages;
  if (devices) vellumar::EnumerateDisks(context.disks, messages, context.analysis);
  // The result is not looked at: an image that fails to open does not keep the others or the frame
  // from opening.
  for (const QString& image : images) {
    vellumar::OpenImageFile(image.toStdString(), context.disks, messages, context.analysis);
  }

  vellumar::app::CMainFrame frame(context);
  frame.resize(1100, 700);
  frame.show();
  // Without the file the frame goes to 0, 0.
  frame.move(vellumar::app::ReadWindowPosition(QApplication::applicationDirPath() + QStringLiteral("/syspos.txt")));
  splash.finish(&frame);
  return QApplication::exec();
}
