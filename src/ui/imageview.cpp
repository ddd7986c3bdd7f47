/*
 * Paints a pixmap centred in the widget, as large as its proportions allow, and reuses the scaled
 * copy until the needed size changes.
 */
#include "ui/imageview.h"

#include <QPainter>

namespace ui {

ImageView::ImageView(const QPixmap& pixmap, QSize minimum, QWidget* parent)
    : QWidget(parent), pixmap_(pixmap) {
    setMinimumSize(minimum);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ImageView::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull()) return;
    const QSize target = pixmap_.size().scaled(size(), Qt::KeepAspectRatio);
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 a 36x36 target needs 72x72 pixels; comparing this size also rescales after a
    // move to a denser screen.
    const QSize pixels = target * ratio;
    if (scaledFor_ != pixels) {
        scaledFor_ = pixels;
        scaled_ = pixmap_.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    QRect r(QPoint(0, 0), target);
    r.moveCenter(rect().center());
    QPainter(this).drawPixmap(r, scaled_);
}

}  // namespace ui
