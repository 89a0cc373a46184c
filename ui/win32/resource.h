#pragma once
// Resource ids of Tessary.rc.

#define IDI_TESSARY 1
#define IDB_PRINTER 101
#define IDR_TRAYMENU 102

// Tray menu commands.
#define IDM_SETTINGS 201
#define IDM_FORCEDNETWORKCHECK 202
#define IDM_EXIT 203
