// Sets one colour of the application palette for the life of a scope, for
// tests of what follows the desktop's colours.
#pragma once

#include <QApplication>
#include <QPalette>

class ScopedPaletteColor {
public:
    ScopedPaletteColor(QPalette::ColorRole role, const QColor& color)
        : m_saved(QApplication::palette()) {
        QPalette palette = m_saved;
        palette.setColor(role, color);
        QApplication::setPalette(palette);
    }
    ~ScopedPaletteColor() { QApplication::setPalette(m_saved); }
    ScopedPaletteColor(const ScopedPaletteColor&) = delete;
    ScopedPaletteColor& operator=(const ScopedPaletteColor&) = delete;

private:
    QPalette m_saved;
};
