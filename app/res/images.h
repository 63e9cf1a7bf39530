// Resource ids of the product's images and icon.
#pragma once

#define IDI_APP 100

#define IDB_BANNERS 20991
#define IDB_ARROW 20993
#define IDB_RADIO_ON 20994
#define IDB_RADIO_OFF 20995
#define IDB_CHECK_ON 20996
#define IDB_CHECK_OFF 20997
#define IDB_PROGRESS_TRACK 20998
#define IDB_PROGRESS_FILL 20999
#define IDB_HEADER_LOGO 30000
#define IDB_HEADER_COMPANY 30001
#define IDB_HEADER_PLAIN 30002
#define IDB_BUTTON 30003
#define IDB_BUTTON_NEXT 30004
#define IDB_MASCOT 30005
#define IDB_BUTTON_BIG 30006
// 30007 and 30008 are image tags that have no picture.
#define IDB_WARNING 30009
#define IDB_LINK_A 30010
#define IDB_LINK_B 30011
#define IDB_LINK_C 30012
#define IDB_LINK_D 30013
#define IDB_LINK_E 30014
#define IDB_LINK_F 30015
#define IDB_LINK_G 30016
#define IDB_LINK_H 30017
