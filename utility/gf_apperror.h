#pragma once

#include <QDateTime>
#include <QStringList>

// The system's one report of a run-time error: appends the error record to "AppError.txt" in the
// current directory and asks whether to leave the system. Yes halts the program (with close
// handling); otherwise it returns 1 and the program goes on.
int gf_apperror();

// The eleven lines of one record of "AppError.txt", for the given moment.
QStringList appErrorRecord(const QDateTime &when);
