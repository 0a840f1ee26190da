#pragma once

#include <QPointer>
#include <QWidget>

// The thick focus frame of the barrier-free mode: a yellow band with black edges around the
// focused control, drawn over its window and never in the way of a touch.
class FocusFrame final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 10;
    explicit FocusFrame(QWidget *window);
    void follow(QWidget *target); // null hides the frame

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPointer<QWidget> m_target;
};
