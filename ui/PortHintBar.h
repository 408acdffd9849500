#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// A line below the global status line that says why no module was found and
// what to do about it, with a button to dismiss it. Shows what it is given.
class PortHintBar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHeight = 48;

    explicit PortHintBar(QWidget* parent = nullptr);

    // Shows the text, or hides the bar for empty text.
    void ShowHint(const QString& text);
    QString Text() const;

signals:
    void Dismissed();

private:
    QLabel* mLabel = nullptr;
    QPushButton* mDismissButton = nullptr;
};
