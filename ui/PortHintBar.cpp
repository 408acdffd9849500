#include "ui/PortHintBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

PortHintBar::PortHintBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("mPortHintFrame"));
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("#mPortHintFrame { background: rgb(255,248,220); }"));
    mLabel = new QLabel(this);
    mLabel->setObjectName(QStringLiteral("mPortHintLabel"));
    mLabel->setWordWrap(true);
    mLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mDismissButton = new QPushButton(tr("Dismiss"), this);
    mDismissButton->setObjectName(QStringLiteral("mPortHintDismissButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(mLabel, 1);
    layout->addWidget(mDismissButton, 0, Qt::AlignVCenter);
    connect(mDismissButton, &QPushButton::clicked, this, &PortHintBar::Dismissed);
    hide();
}

void PortHintBar::ShowHint(const QString& text)
{
    mLabel->setText(text);
    setVisible(!text.isEmpty());
}

QString PortHintBar::Text() const
{
    return isVisibleTo(parentWidget()) ? mLabel->text() : QString();
}
