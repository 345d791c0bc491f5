#pragma once
// The pictures of the program, kept in the Qt resource system (images.qrc)
// under their ids: ":/images/<ID>.png". draw.py draws them.

#include <QIcon>
#include <QPixmap>
#include <QString>

// Picture ids. Buttons: 24 x 24 PNG with alpha, normal and hot (IDB_PNG_OK is
// 20 x 20); title-bar icons 25 x 18; IDI_INFO and IDB_FILE_ICON 16 x 16;
// IDI_MAIN in 16, 32, 48 and 256 pixels.
inline constexpr int IDI_MAIN = 128;
inline constexpr int IDB_ABOUT = 135;
inline constexpr int IDB_BANNER = 136;
inline constexpr int IDB_PNG_BACK = 140;
inline constexpr int IDB_PNG_BACK_HOT = 141;
inline constexpr int IDI_CLOSE = 145;
inline constexpr int IDI_CLOSE_HOT = 146;
inline constexpr int IDB_PNG_CLOSE = 147;
inline constexpr int IDB_PNG_CLOSE_HOT = 148;
inline constexpr int IDI_INFO = 149;
inline constexpr int IDB_PNG_HELP = 150;
inline constexpr int IDB_PNG_HELP_HOT = 152;
inline constexpr int IDB_PNG_HOME = 153;
inline constexpr int IDB_PNG_HOME_HOT = 154;
inline constexpr int IDB_FILE_ICON = 156;
inline constexpr int IDI_MINIMIZE = 157;
inline constexpr int IDI_MINIMIZE_HOT = 158;
inline constexpr int IDB_PNG_NEXT = 159;
inline constexpr int IDB_PNG_NEXT_HOT = 160;
inline constexpr int IDB_PNG_OK = 161;
inline constexpr int IDB_PNG_SAVE = 162;
inline constexpr int IDB_PNG_SAVE_HOT = 163;
inline constexpr int IDB_PNG_ADD = 164;
inline constexpr int IDB_PNG_ADD_HOT = 165;
inline constexpr int IDB_PNG_REMOVE = 166;
inline constexpr int IDB_PNG_REMOVE_HOT = 167;
inline constexpr int IDB_PNG_REMOVE_ALL = 168;
inline constexpr int IDB_PNG_REMOVE_ALL_HOT = 169;
inline constexpr int IDB_PNG_STOP = 170;
inline constexpr int IDB_PNG_STOP_HOT = 171;
inline constexpr int IDB_PNG_SEARCH = 174;
inline constexpr int IDB_PNG_SEARCH_HOT = 175;

// ":/images/<ID>.png" for a known id (IDI_MAIN: its 32-pixel image); empty
// otherwise.
QString imageResourcePath(int id);
// The picture of a known id; a null pixmap otherwise. Needs the GUI application.
QPixmap loadPixmap(int id);
// The picture as an icon; IDI_MAIN with all its sizes.
QIcon loadIcon(int id);
