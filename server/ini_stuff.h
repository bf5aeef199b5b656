// Loading the game configuration file into the item tables.
#ifndef TICKBOARD_SERVER_INI_STUFF_H
#define TICKBOARD_SERVER_INI_STUFF_H

#include "server/main.h"

// All return 0 on success, 1 on failure.
int LoadGameConfig(void);
int LoadTimer(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadCounter(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadText(INIFILE *passed_ini_in, uint32_t idx, uItem *item);
int LoadGameBar(INIFILE *passed_ini_in, int idx, uItem *item);
int LoadBaseItem(INIFILE *passed_ini_in, const char *group, uItem *item);
int load_common(INIFILE *passed_ini_in, const char *group, uCommon *common);
int load_font(INIFILE *passed_ini_in, const char *group, uFont *font);

#endif
