#pragma once
// The up-down control: two horizontal arrow buttons that step a position from 0 to 10000 by
// one, without wrapping, and write it into a buddy edit. Each step announces changing()
// before the position moves (a handler may refuse it); the buddy's text changes after.
//
// The position follows the buddy's text, a whole number in the range (full-width digits, as a
// Japanese input method types them, and the locale's thousands separator allowed). The buddy
// checks what is typed (a QValidator): a text that is no whole number is refused, a number
// above the range becomes its end as it is typed; only an empty text, while the user types,
// shows no number, with the position in force as its grey placeholder. When the user leaves
// the buddy (or presses Enter in it), its text is settled: a text set from code that is out of
// the range becomes the nearer end, any other that is not the position gives way to the
// position's own text. So the edit never shows a limit that is not the one in force, and
// limitText() never passes text off as the limit that is not the limit.
#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;

namespace ui {

class UpDown : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 10000;

    explicit UpDown(QWidget* parent = nullptr);

    void setBuddy(QLineEdit* buddy);
    int position() const;
    // Sets the position (clamped) and writes it to the buddy; announces nothing.
    void setPosition(int position);
    // One step up (+1) or down (-1), announced by changing().
    void step(int delta);
    // The limit as the reports write it: the buddy's text while it reads as the position in
    // plain digits, else the position's own text.
    QString limitText() const;

    QToolButton* downButton() const { return down_; }
    QToolButton* upButton() const { return up_; }

signals:
    void changing(bool& allowChange);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void settleBuddyText();

    QLineEdit* buddy_ = nullptr;
    QToolButton* down_;
    QToolButton* up_;
    int position_ = 0;
};

// The number a buddy text holds when it is a whole number in 0..10000; -1 otherwise.
int ParseUpDownText(const QString& text);
// The whole number a buddy text holds, clamped to 0..10000 (a minus sign allowed, any number
// of digits); std::nullopt when the text is not a whole number.
std::optional<int> ClampedUpDownText(const QString& text);
// The buddy text of a position, grouped with the locale's thousands separator.
QString UpDownText(int position);

}  // namespace ui
