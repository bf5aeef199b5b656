// What the server's unit tests share: hand-built item tables
// (item_builders.h), temporary folders and file reads (test_support.h).
#ifndef TICKBOARD_TESTS_SERVER_FIXTURE_H
#define TICKBOARD_TESTS_SERVER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "server/args.h"
#include "server/game_document.h"
#include "server/items.h"
#include "server/loader.h"
#include "server/loop.h"
#include "tests/server/item_builders.h"
#include "tests/support/test_support.h"

#endif
