#include "ui/UpDown.h"

#include "platform/Regional.h"
#include "ui/NumberText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace ui {

int ParseUpDownText(const QString& text)
{
    QString bare = text.trimmed();
    bare.remove(QLatin1Char(','));
    const QString& separator = platform::Regional().thousandsSeparator;
    if (!separator.isEmpty())
        bare.remove(separator);
    bool ok = false;
    const int value = bare.toInt(&ok, 10);
    if (!ok || value < UpDown::kMinimum || value > UpDown::kMaximum)
        return -1;
    return value;
}

QString UpDownText(int position) { return GroupedNumberText(position, 0, 0, 0); }

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), down_(new QToolButton(this)), up_(new QToolButton(this))
{
    down_->setArrowType(Qt::LeftArrow);
    up_->setArrowType(Qt::RightArrow);
    for (QToolButton* button : {down_, up_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    setFocusPolicy(Qt::TabFocus);
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
}

void UpDown::setBuddy(QLineEdit* buddy)
{
    buddy_ = buddy;
    if (!buddy_)
        return;
    connect(buddy_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int value = ParseUpDownText(text);
        if (value >= 0)
            position_ = value;
    });
    buddy_->setText(UpDownText(position_));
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
    position_ = std::clamp(position, kMinimum, kMaximum);
    if (buddy_)
        buddy_->setText(UpDownText(position_));
}

void UpDown::step(int delta)
{
    const int from = position();
    const int to = std::clamp(from + delta, kMinimum, kMaximum);
    if (to == from)
        return;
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
    up_->setGeometry(half, 0, width() - half, height());
}

}  // namespace ui
