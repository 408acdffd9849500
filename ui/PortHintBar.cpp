#include "ui/PortHintBar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

PortHintBar::PortHintBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("mPortHintFrame"));
    setFrameShape(QFrame::StyledPanel);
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
    ApplyColors();
    hide();
}

PortHintBar::Colors PortHintBar::ColorsFor(const QPalette& palette)
{
    // A fifth of amber over the window colour: a light cream on a light
    // palette, a dark ochre on a dark one.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor amber(255, 193, 7);
    constexpr double kTint = 0.2;
    const auto mix = [&](int a, int b) { return int(a * (1.0 - kTint) + b * kTint + 0.5); };
    const QColor background(mix(window.red(), amber.red()), mix(window.green(), amber.green()),
                            mix(window.blue(), amber.blue()));
    return {background, palette.color(QPalette::Active, QPalette::WindowText)};
}

void PortHintBar::ApplyColors()
{
    // From the surrounding palette (the bar's own carries its style sheet's
    // colours), set through a style sheet, which the window's own style sheet
    // would otherwise override.
    const Colors colors = ColorsFor(parentWidget() ? parentWidget()->palette() : QApplication::palette());
    const QString sheet = QStringLiteral("#mPortHintFrame { background: %1; } #mPortHintLabel { color: %2; }")
                              .arg(colors.background.name(), colors.text.name());
    if (mApplyingColors || styleSheet() == sheet)
        return;
    mApplyingColors = true;
    setStyleSheet(sheet);
    mApplyingColors = false;
}

void PortHintBar::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        ApplyColors();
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
