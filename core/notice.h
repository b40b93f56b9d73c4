#pragma once

#include <QString>

// The two lines of the legal notice that the login window and the About box show.
inline QString noticeLine1() { return QStringLiteral("本软件受著作权法保护，未经授权不得复制、传播。"); }
inline QString noticeLine2() { return QStringLiteral("仅限授权单位在本单位内部使用，违者必究。"); }
