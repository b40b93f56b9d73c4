#include "platform/win/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::win {

namespace {

bool g_fixed = false;
std::optional<QSize> g_size;

} // namespace

std::optional<QSize> screenSize(const QWidget *window)
{
    if (g_fixed)
        return g_size;
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->geometry().size();
}

FixedScreenSize::FixedScreenSize(std::optional<QSize> size) : m_wasFixed(g_fixed), m_previous(g_size)
{
    g_fixed = true;
    g_size = size;
}

FixedScreenSize::~FixedScreenSize()
{
    g_fixed = m_wasFixed;
    g_size = m_previous;
}

} // namespace platform::win
