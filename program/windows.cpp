#include "program/windows.h"

#include "queries/register_windows.h"
#include "receipt_admin/register_windows.h"
#include "receipts/register_windows.h"
#include "reference/register_settings.h"

void registerProgramWindows()
{
    registerReceiptWindows();
    registerReceiptAdminWindows();
    registerQueryWindows();
    registerSettingsWindows();
}
