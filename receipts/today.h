#pragma once

#include <QDate>

#include <optional>

// The day a new receipt is dated and numbered by, and the day the windows call today: the
// system's date, unless a FixedToday says otherwise.
namespace receipts {

QDate today();

// Makes today() answer `day` while it lives, whatever the system's date; for tests and the proofs'
// driver, which step over midnight and must not depend on when they run.
class FixedToday {
public:
    explicit FixedToday(QDate day);
    ~FixedToday();
    FixedToday(const FixedToday &) = delete;
    FixedToday &operator=(const FixedToday &) = delete;

private:
    std::optional<QDate> m_previous;
};

} // namespace receipts
