#include "ui/UpDown.h"

#include "report/NumberText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QValidator>
#include <algorithm>

namespace ui {

namespace {

// An arrow that frames itself while its up-down control has the keyboard focus: the arrows
// never take the focus themselves, so no style would show it.
class ArrowButton : public QToolButton {
public:
    ArrowButton(Qt::ArrowType arrow, const QString& name, QWidget* owner) : QToolButton(owner)
    {
        setArrowType(arrow);
        setAccessibleName(name);
        setAutoRepeat(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (!parentWidget()->hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Active, QPalette::Highlight));
        // drawRect's outline extends one pixel past the given width and height, so the rectangle
        // is shrunk to keep its right and bottom edges inside the button.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Full-width forms (U+FF01..U+FF5E) as their ASCII characters and the ideographic space as a
// blank, so that "２，０００" reads as "2,000".
QString FoldFullWidth(QString text)
{
    for (QChar& c : text) {
        // The two ranges run in parallel 0xFEE0 apart: U+FF12 becomes 0x32, the digit 2.
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(static_cast<char16_t>(c.unicode() - 0xFEE0));
        else if (c.unicode() == 0x3000)
            c = QLatin1Char(' ');
    }
    return text;
}

// The text as an optional sign and decimal digits, separators and outer blanks removed.
QString BareNumberText(const QString& text)
{
    // Folding comes first so that a full-width separator is already in its ASCII form when
    // separators are removed.
    return report::WithoutGroupSeparators(FoldFullWidth(text).trimmed());
}

bool IsWholeNumber(const QString& bare)
{
    const qsizetype first = bare.startsWith(QLatin1Char('-')) || bare.startsWith(QLatin1Char('+')) ? 1 : 0;
    // Rejects empty text and a sign standing alone.
    if (bare.size() <= first)
        return false;
    for (qsizetype i = first; i < bare.size(); ++i) {
        if (bare.at(i) < QLatin1Char('0') || bare.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The buddy's own check of what is typed into it: a text that is no whole number is refused
// as it is typed (a sign, a letter, a decimal point); a number beyond the range becomes the
// range's end at once; an empty text may stand while typing and gives way to the position's
// own text when the edit is left. So the edit never shows a number that is not the limit.
class LimitValidator : public QValidator {
public:
    explicit LimitValidator(UpDown* upDown) : QValidator(upDown), upDown_(*upDown) {}

    State validate(QString& input, int& cursor) const override
    {
        const QString bare = BareNumberText(input);
        if (bare.isEmpty())
            return Intermediate;
        if (bare.startsWith(QLatin1Char('-')) || bare.startsWith(QLatin1Char('+')) || !IsWholeNumber(bare))
            return Invalid;
        if (ParseUpDownText(input) < 0) {
            input = UpDownText(UpDown::kMaximum);
            cursor = static_cast<int>(input.size());
        }
        return Acceptable;
    }

    void fixup(QString& input) const override
    {
        if (BareNumberText(input).isEmpty())
            input = UpDownText(upDown_.position());
    }

private:
    const UpDown& upDown_;
};

}  // namespace

// -1 can mark failure because kMinimum is 0: "-5" and "10001" both convert, fail the range test
// and give -1.
int ParseUpDownText(const QString& text)
{
    const QString bare = BareNumberText(text);
    if (!IsWholeNumber(bare))
        return -1;
    bool ok = false;
    const int value = bare.toInt(&ok, 10);
    if (!ok || value < UpDown::kMinimum || value > UpDown::kMaximum)
        return -1;
    return value;
}

std::optional<int> ClampedUpDownText(const QString& text)
{
    const QString bare = BareNumberText(text);
    if (!IsWholeNumber(bare))
        return std::nullopt;
    // Tested before converting, so a negative number too long for qlonglong gives the minimum and
    // not the overflow result below.
    if (bare.startsWith(QLatin1Char('-')))
        return UpDown::kMinimum;
    bool ok = false;
    const qlonglong value = bare.toLongLong(&ok, 10);
    // Too many digits for any integer type is still a number above the range.
    return ok ? std::clamp<qlonglong>(value, UpDown::kMinimum, UpDown::kMaximum) : UpDown::kMaximum;
}

QString UpDownText(int position) { return report::GroupedNumberText(position, 0, 0, 0); }

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      down_(new ArrowButton(Qt::LeftArrow, QStringLiteral("1 MB 減らす"), this)),
      up_(new ArrowButton(Qt::RightArrow, QStringLiteral("1 MB 増やす"), this))
{
    setFocusPolicy(Qt::TabFocus);
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
}

void UpDown::setBuddy(QLineEdit* buddy)
{
    buddy_ = buddy;
    if (!buddy_)
        return;
    buddy_->setValidator(new LimitValidator(this));
    connect(buddy_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int value = ParseUpDownText(text);
        if (value >= 0)
            position_ = value;
        // An emptied edit shows the limit still in force in grey.
        buddy_->setPlaceholderText(UpDownText(position_));
    });
    connect(buddy_, &QLineEdit::editingFinished, this, &UpDown::settleBuddyText);
    buddy_->setText(UpDownText(position_));
}

void UpDown::settleBuddyText()
{
    const QString text = buddy_->text();
    // "20000" settles to 10000, while "abc" or empty text falls back to the last good position.
    const int settled = ClampedUpDownText(text).value_or(position());
    // Plain digits that already say the position stay as typed ("2000" is not regrouped).
    if (ParseUpDownText(text) == settled && FoldFullWidth(text) == text)
        return;
    setPosition(settled);
}

QString UpDown::limitText() const
{
    const int limit = position();
    if (buddy_ && ParseUpDownText(buddy_->text()) == limit && FoldFullWidth(buddy_->text()) == buddy_->text())
        return buddy_->text();
    return UpDownText(limit);
}

int UpDown::position() const
{
    if (buddy_) {
        const int value = ParseUpDownText(buddy_->text());
        if (value >= 0)
            return value;
    }
    return position_;
}

void UpDown::setPosition(int position)
{
    // Stored before the text is written, since setText can run the textChanged handler, which
    // parses the same number back.
    position_ = std::clamp(position, kMinimum, kMaximum);
    if (buddy_)
        buddy_->setText(UpDownText(position_));
}

void UpDown::step(int delta)
{
    const int from = position();
    const int to = std::clamp(from + delta, kMinimum, kMaximum);
    // At either end nothing moves, so changing() is not emitted.
    if (to == from)
        return;
    // Starts true, so a step goes ahead when no handler is connected.
    bool allow = true;
    emit changing(allow);
    if (allow)
        setPosition(to);
}

void UpDown::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        step(+1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        step(-1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int half = width() / 2;
    down_->setGeometry(0, 0, half, height());
    // Takes the remainder, so an odd width leaves no gap: 35 splits into 17 and 18.
    up_->setGeometry(half, 0, width() - half, height());
}

void UpDown::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The arrows draw this control's focus frame but get no focus event themselves, so they must
    // be repainted from here.
    down_->update();
    up_->update();
}

void UpDown::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    down_->update();
    up_->update();
}

}  // namespace ui
