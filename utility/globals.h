#pragma once

#include "platform/db/transaction.h"

#include <QDate>
#include <QString>

#include <optional>

// The program's shared state for the whole run: the one transaction and the global variables
// that the windows of the program and of the libraries reach by name. A string set "to null" is
// a null QString (isNull()), which the checks tell apart from an empty one.

extern platform::db::Transaction &sqlca;

// Login state.
extern bool b_ifdl;
extern QString s_auserid;
extern QString s_ausername;

// Unit settings, from the first row of table dw. A NULL mrlx, iflxh or ifrq there is no value
// here (std::nullopt), which no setting compares equal to: a NULL mrlx is not 合作医疗's 0, a
// NULL iflxh or ifrq not the 1 that lets serial or date be typed. Without a dw row they keep 0.
extern QString s_adwmc;
extern QString s_ayylx;
extern int i_axsw;
extern std::optional<int> ai_mrlx;
extern std::optional<int> ai_iflxh;
extern std::optional<int> ai_ifrq;

extern QString s_asqlerrtext;

// Colours (r + 256 g + 65536 b), set once at start-up.
extern long gl_color;
extern long gl_dwtitlecolor;
extern long gl_dweditcolor;
extern long gl_choosecolor;

// Captions of the medical categories and visit types.
extern QString as_ptsf;
extern QString as_hzyl;
extern QString as_mz;
extern QString as_zy;
extern QString as_jz;

extern QDate ad_date;          // the day the frame opened
extern QString as_jqqz;        // receipt serial prefix
extern QString profile;        // the configuration file's name
extern QString as_currentpath; // the start directory

// Local pages and the publisher's web pages.
extern QString mrwz_web;
extern QString mrwz_title;
extern QString mrwz_bottom;
extern QString mrwz_help;
extern QString mrwz_update;
extern QString mrwz_rjdz;
extern QString mrwz_title2;

// Every global back to its value at program start (a restart, and tests, begin from there).
void resetGlobals();
