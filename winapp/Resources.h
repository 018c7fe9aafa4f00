#pragma once
// The numbers of the program's resources (zanfo.rc).
#define IDI_ZANFO 1
#define IDP_NEW_FILE 101
#define IDP_OPEN_FOLDER 102
#define IDP_TICK 103
#define IDP_ABOUT 104
#define IDP_ABOUT_2X 105
// Explorer's right-click entries, named in the user's language (the
// installer's MUIVerb values point here).
#define IDS_PROTECT_VERB 201
#define IDS_OPEN_VERB 202
