/*
 * Defines the shared state declared in globals.h, each with its start value. sqlca is built on the
 * heap and reached through a reference, so it is never destroyed. resetGlobals sets every variable
 * back to a start value, so a restart or test begins from one known state.
 */
#include "utility/globals.h"

// Never destroyed: the connection stays open for the whole run and ends with the process.
platform::db::Transaction &sqlca = *new platform::db::Transaction;

bool b_ifdl = false;
QString s_auserid;
QString s_ausername;
QString s_adwmc;
QString s_ayylx;
int i_axsw = 0;
// These hold 0 rather than std::nullopt; only a NULL in table dw empties them.
std::optional<int> ai_mrlx = 0;
std::optional<int> ai_iflxh = 0;
std::optional<int> ai_ifrq = 0;
QString s_asqlerrtext;
long gl_color = 0;
long gl_dwtitlecolor = 0;
long gl_dweditcolor = 0;
long gl_choosecolor = 0;
QString as_ptsf;
QString as_hzyl;
QString as_mz;
QString as_zy;
QString as_jz;
QDate ad_date;
QString as_jqqz;
QString profile;
QString as_currentpath;
QString mrwz_web;
QString mrwz_title;
QString mrwz_bottom;
QString mrwz_help;
QString mrwz_update;
QString mrwz_rjdz;
QString mrwz_title2;

void resetGlobals()
{
    // Strings start empty (not null), numbers 0, the boolean false.
    b_ifdl = false;
    for (QString *s : {&s_auserid, &s_ausername, &s_adwmc, &s_ayylx, &s_asqlerrtext, &as_ptsf, &as_hzyl, &as_mz,
                       &as_zy, &as_jz, &as_jqqz, &profile, &as_currentpath, &mrwz_web, &mrwz_title, &mrwz_bottom,
                       &mrwz_help, &mrwz_update, &mrwz_rjdz, &mrwz_title2})
        *s = QStringLiteral("");
    i_axsw = 0;
    // The chained assignment gives each optional a 0 again, clearing any std::nullopt left by a
    // NULL dw column.
    ai_mrlx = ai_iflxh = ai_ifrq = 0;
    gl_color = gl_dwtitlecolor = gl_dweditcolor = gl_choosecolor = 0;
    // A default QDate is null (isNull() is true), not a real day.
    ad_date = QDate();
}
