// Numbers of the program's resources, shared by the resource scripts (windres on
// the Windows builds, tools/rc2cpp.py on host) and the C++ code.
//
// Only #define lines of plain numbers (and the one guard below) belong here:
// tools/rc2cpp.py reads this file with a small preprocessor of its own.
// The three page templates "IDD_MAIN_NOBMP", "IDD_SELECT" and "IDD_REMOVE" have
// text names, so they must NOT be defined here (a defined name becomes a number).
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// ---------------------------------------------------------------------------
// Dialog templates with numbers
#define IDD_ABOUT 114
#define IDD_LOADING 115
#define IDD_EXTRA_INFO 116

// Menu with the selection page's context menu as its first submenu
#define IDM_PRINTER_MENU 117

// Bitmaps
#define IDB_PRINTERS_SMALL 116
#define IDB_PRINTERS_LARGE 117
#define IDB_STEP_MARKS 119

// Program icons
#define IDI_PROGRAM 1
#define IDI_PROGRAM_ALT 2

// ---------------------------------------------------------------------------
// Controls of "IDD_MAIN_NOBMP"
#define IDC_PAGE_AREA 1003
#define IDC_SEPARATOR 1005
#define IDC_EXIT 1052
#define IDC_UNINSTALL 1080

// Controls of "IDD_SELECT" (IDC_LIST is also the list of the About box)
#define IDC_LIST 1020
#define IDC_SELECT_MSG 1084
#define IDC_SELECT_WARNING 1085

// Controls of "IDD_REMOVE": text and picture static of each row
#define IDC_ROW_TEXT_BUILD 1087
#define IDC_ROW_TEXT_GUISE 1088
#define IDC_ROW_TEXT_PRINTER 1089
#define IDC_ROW_TEXT_DRIVER 1090
#define IDC_ROW_TEXT_MONITOR 1091
#define IDC_ROW_TEXT_PRN_PROC 1092
#define IDC_ROW_TEXT_SERVICES 1093
#define IDC_ROW_TEXT_REG 1094
#define IDC_ROW_TEXT_FILE 1095
#define IDC_ROW_PICT_BUILD 1096
#define IDC_ROW_PICT_GUISE 1097
#define IDC_ROW_PICT_PRINTER 1098
#define IDC_ROW_PICT_DRIVER 1099
#define IDC_ROW_PICT_MONITOR 1100
#define IDC_ROW_PICT_PRN_PROC 1101
#define IDC_ROW_PICT_SERVICES 1102
#define IDC_ROW_PICT_REG 1103
#define IDC_ROW_PICT_FILE 1104

// Controls of the About box (114)
#define IDC_ABOUT_LEGAL 1115

// Controls of the loading dialog (115)
#define IDC_LOADING_PROGRESS 1023
#define IDC_LOADING_ICON 1082
#define IDC_LOADING_MSG 1083
#define IDC_LOADING_STATUS 1086

// Controls of the extra-information dialog (116)
#define IDC_PROFILE_ONLY 1017
#define IDC_CAT_DELETEINI 1097
#define IDC_CAT_DELETELOADRUN 1098
#define IDC_CAT_DRIVERS 1099
#define IDC_CAT_FILES 1100
#define IDC_CAT_HOOKS 1101
#define IDC_CAT_MONITORS 1102
#define IDC_CAT_REGISTRY 1103
#define IDC_CAT_PRINTPROCESSORS 1104
#define IDC_CAT_SERVICES 1105
#define IDC_CAT_SHORTCUTS 1106
#define IDC_CAT_UNSELFREGISTER 1107
#define IDC_EXTRA_LIST 1108
#define IDC_CAT_DIRECTORIES 1109

// ---------------------------------------------------------------------------
// Menu commands of menu 117
#define IDM_VIEW_LARGE 40004
#define IDM_VIEW_SMALL 40005
#define IDM_VIEW_LIST 40006
#define IDM_VIEW_DETAILS 40007
#define IDM_REMOVE_PRINTERS 40009
#define IDM_SELECT_ALL 40010
#define IDM_OTHER_DETAILS 40012

// System-menu item of the main window (its text is string 156)
#define IDM_ABOUT 156

// ---------------------------------------------------------------------------
// Strings. Below 100: values translators leave alone.
#define IDS_RUN_KEY 51
#define IDS_REDIRECT_PATTERN 99
#define IDS_TRANSLATOR_MARKER 100

#define IDS_NO_ADMIN 151
#define IDS_SPOOLER_UNSTABLE 152
#define IDS_LOADING_MSG 153
#define IDS_ABOUT_MENU 156
#define IDS_NO_SCRIPTS 158
#define IDS_DEFAULT_GONE_NONE_LEFT 159
#define IDS_DEFAULT_GONE_NEW 160
#define IDS_CAPTION 161
#define IDS_BTN_UNINSTALL 162
#define IDS_BTN_EXIT 163
#define IDS_LOADING_TITLE 164
#define IDS_ABOUT_TITLE 165
#define IDS_ABOUT_PRODUCT 166
#define IDS_ABOUT_LEGAL 167
#define IDS_BTN_CLOSE 168
#define IDS_REMOVE_BUILD 169
#define IDS_REMOVE_GUISE 170
#define IDS_REMOVE_PRINTER 171
#define IDS_REMOVE_DRIVER 172
#define IDS_REMOVE_MONITOR 173
#define IDS_REMOVE_PRN_PROC 174
#define IDS_REMOVE_SERVICES 175
#define IDS_REMOVE_REG 176
#define IDS_REMOVE_FILE 177
#define IDS_SELECT_MSG 178
#define IDS_SELECT_WARNING 179
#define IDS_COL_NAME 180
#define IDS_COL_DRIVER 181
#define IDS_COL_LOCATION 182
#define IDS_LOCAL 183
#define IDS_COL_DEFAULT 184
#define IDS_COL_FAMILY 185
#define IDS_COL_ALIAS 186
#define IDS_YES 187
#define IDS_NO 188
#define IDS_NOT_APPLICABLE 189
#define IDS_ABOUT_VERSION 195
#define IDS_ABOUT_BUILD 196
#define IDS_ABOUT_OS 197
#define IDS_LOADING_ITEM 198
#define IDS_DONE 199
#define IDS_RESTART_QUESTION 200
#define IDS_RESTART_BY_HAND 201
#define IDS_STOP_QUESTION 202
#define IDS_SPOOLER_NO_ANSWER 206
#define IDS_SCANNER_BY_HAND 214
#define IDS_ERROR 215
// The completion when something planned stayed, and the parts of its list.
#define IDS_INCOMPLETE 230
#define IDS_STAYED_KIND 231
#define IDS_STAYED_MORE 232
#define IDS_REASON_IN_USE 233
#define IDS_REASON_REFUSED 234
#define IDS_REASON_PENDING 235
#define IDS_REASON_FAILED 236
#define IDS_SPOOLER_NOT_STARTED 237
// Beside the end message: what the scripts named that is part of Windows.
#define IDS_REFUSED_AS_WINDOWS 238
// A run without the selection page that chose no printer, and one refused because a
// filter switch has an empty value (%s: the switch).
#define IDS_NO_PRINTER_MATCHED 226
#define IDS_EMPTY_FILTER_VALUE 227
// One line of those lists: a name with its reason, a kind with a name.
#define IDS_NAME_WITH_REASON 228
#define IDS_KIND_WITH_NAME 229
// Printers whose names the ANSI code page cannot hold: the selection page's note (%s:
// their names) and the reason the end message gives.
#define IDS_SELECT_NOT_IN_CODE_PAGE 270
#define IDS_REASON_NOT_IN_CODE_PAGE 271
// Kind names of the items, in the order of ItemKind.
#define IDS_KIND_FIRST 240
