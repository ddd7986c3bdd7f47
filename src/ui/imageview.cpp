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
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize target = pixmap_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), target);
    r.moveCenter(rect().center());
    p.drawPixmap(r, pixmap_);
}

}  // namespace ui
