#pragma once

#include <QColor>
#include <QFrame>

class QLabel;
class QPalette;
class QPushButton;

// A line below the global status line that says why no module was found and
// what to do about it, with a button to dismiss it. Shows what it is given.
class PortHintBar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHeight = 48;

    struct Colors
    {
        QColor background;
        QColor text;
    };
    // The bar's colours on a palette: its window colour tinted amber, with
    // the palette's own text colour, so that it reads on light and dark
    // palettes alike.
    static Colors ColorsFor(const QPalette& palette);

    explicit PortHintBar(QWidget* parent = nullptr);

    // Shows the text, or hides the bar for empty text.
    void ShowHint(const QString& text);
    QString Text() const;

signals:
    void Dismissed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyColors();

    QLabel* mLabel = nullptr;
    QPushButton* mDismissButton = nullptr;
    bool mApplyingColors = false;
};
