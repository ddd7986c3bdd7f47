#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "assets/assets.h"
#include "ui/imageview.h"
#include "ui/root.h"

namespace ui {

std::pair<QWidget*, QLabel*> newHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));

    // The logo comes at 144 px, four times the size it is shown at: sharp on dense screens, and
    // decoding the full artwork would hold up the first frame.
    auto* logo = new ImageView(QPixmap::fromImage(assets::LogoImage()), QSize(36, 36));
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAccessibleName(QStringLiteral("tidewillow Logo"));

    auto* title = new QLabel(QStringLiteral("tidewillow – Mit KI bauen. Einfach ausprobieren."));
    title->setObjectName(QStringLiteral("title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    title->setWordWrap(false);

    auto* account = new QLabel;
    account->setObjectName(QStringLiteral("accountLabel"));
    account->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    auto* row = new QHBoxLayout;
    row->addWidget(logo);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(account);

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* box = new QVBoxLayout(header);
    box->setContentsMargins(0, 0, 0, 0);
    box->addLayout(row);
    box->addWidget(separator);
    return {header, account};
}

}  // namespace ui
