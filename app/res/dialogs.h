// Dialog templates and the ids of their controls. Included by dialogs.rc and
// by the C++ code that binds the controls; plain defines, so that the resource
// compiler reads it too.
#pragma once

// Wizard pages (465 x 249 dialog units, child dialogs).
#define IDD_PAGE_START     103
#define IDD_PAGE_EULA      104
#define IDD_PAGE_SETTINGS  105
#define IDD_PAGE_PROGRESS  106  // download and installation pages share it
#define IDD_PAGE_FINISH    107
// Message boxes.
#define IDD_CONFLICT_BOX   109
#define IDD_ALERT_BOX      110
// Proxy dialogs.
#define IDD_PROXY_BOX      111
#define IDD_PROXY_DLG      112

// Buttons with the system's own ids (IDOK 1, IDCANCEL 2, IDABORT 3,
// IDRETRY 4, IDIGNORE 5) keep them.

// Markup texts (static controls bound to the installer's text control).
#define IDC_DESCRIPTION    1001  // start, eula caption, progress, finish pages; conflict box
#define IDC_SECOND_TEXT    1002  // start page language label, finish page links
#define IDC_LICENCE        1004  // rich edit 1.0 of the licence page
#define IDC_PROGRESS       1011
#define IDC_LANGUAGES      1012  // drop-down list of the start page
#define IDC_CAPTION_A      1013  // settings page
#define IDC_CAPTION_B      1014
#define IDC_PARTICIPATION  1015
#define IDC_DETECTION      1016
#define IDC_FOLDER         1017
#define IDC_MESSAGE        1018  // boxes and proxy question; caption of the progress pages
#define IDC_UNINSTALL_LINK 1019
#define IDC_CONFLICT_LIST  1020
#define IDC_CHECK_PARTICIPATE 1021
#define IDC_CHECK_DETECT   1022
#define IDC_CHECK_RESTART  1023
// Proxy settings form.
#define IDC_PROXY_SERVER   1024
#define IDC_PROXY_PORT     1025
#define IDC_PROXY_USER     1026
#define IDC_PROXY_PASSWORD 1027
#define IDC_LABEL_SERVER   1028
#define IDC_LABEL_PORT     1029
#define IDC_PROXY_AUTH     1031
#define IDC_LABEL_PASSWORD 1032
#define IDC_LABEL_USER     1033
