// The account configuration handed to the login service at launch, from the settings
// "login.appID", "login.showTourist", "login.irm", "login.testSdk", "login.mainChannel",
// "login.secoChannel", "login.regCode" and "tolva.key" (a secret: never logged).
#pragma once

#include "account/VMLoginConfig.h"

VMLoginConfig accountConfiguration();
