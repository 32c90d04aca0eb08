// The picture of the preview, drawn whole inside the view (never enlarged past its own size),
// with a note under it when the picture is not whole.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace vellumar::app {

class CPictureView : public QWidget {
  Q_OBJECT

 public:
  explicit CPictureView(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture, const QString& note);
  const QImage& Picture() const { return picture_; }
  const QString& Note() const { return note_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QString note_;
};

}  // namespace vellumar::app
