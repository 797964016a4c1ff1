// Saves a painter's state for the life of a scope and restores it at the
// end, so that pens, clips and transforms set inside never leak out and
// every save has exactly one restore.
#pragma once

#include <QPainter>

class PainterStateGuard {
public:
    explicit PainterStateGuard(QPainter& painter) : m_painter(painter) { m_painter.save(); }
    ~PainterStateGuard() { m_painter.restore(); }
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

private:
    QPainter& m_painter;
};
