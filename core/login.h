#pragma once

#include <QString>

#include <functional>

class QWidget;

// Login state checks and changes. The frame shows the state; it registers itself as the
// indicators, so that these procedures run (and are tested) apart from the window.
namespace core {

class LoginIndicators {
public:
    virtual ~LoginIndicators() = default;
    virtual bool hasActiveSheet() const = 0;
    // Status line, login button caption and the File menu's login items.
    virtual void showLoggedIn() = 0;
    virtual void showLoggedOut() = 0;
};

void setLoginIndicators(LoginIndicators *indicators);
LoginIndicators *loginIndicators();

// Where the login window puts the focus after a refused attempt.
enum class LoginFocus { Unchanged, StaffId, Password };

struct LoginOutcome {
    bool loggedIn = false;
    LoginFocus focus = LoginFocus::Unchanged;
};

// The login of the login window's OK button: checks the entry against table yh through sqlca,
// shows the refusal's message, or fills the login state and the frame's indicators. A password
// stored in plain form is replaced by its digest on a successful login.
LoginOutcome login(const QString &staffId, const QString &password);

// The status text of a logged-in user.
QString loggedInStatusText();

// The administrator's right at this moment, asked right before a write that only an administrator
// may make: someone is logged in and table yh, read now through sqlca, gives that user the flag
// "是". A right revoked since the login, or since the window opened, counts at once. On refusal it
// shows its own message and returns false.
bool checkAdministratorRight();

// A window that only an administrator may use marks itself as it is built. Logging off closes
// every such window still open with its `close` (false: the window stays, the user kept it) and
// is refused while one stays.
void markAdministratorWindow(QWidget *window, std::function<bool()> close);

} // namespace core

bool gf_checklogin();
bool gf_checkadmin();
void gf_logoff();
