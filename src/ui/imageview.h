#pragma once

#include <QPixmap>
#include <QWidget>

namespace ui {

// Shows a picture scaled to fit its area with the aspect ratio kept.
class ImageView : public QWidget {
    Q_OBJECT
  public:
    ImageView(const QPixmap& pixmap, QSize minimum, QWidget* parent = nullptr);
    QSize sizeHint() const override { return minimumSize(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap pixmap_;
    // The picture at the size it was last drawn, in the screen's pixels: scaled once, not at
    // every paint.
    QPixmap scaled_;
    QSize scaledFor_;
};

}  // namespace ui
