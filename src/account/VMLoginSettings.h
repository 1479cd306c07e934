// The login service's addresses, each read here alone so the login session, the page bridge and
// the device information always agree on them.
#pragma once

#include <string>

// "login.pageURL": the platform's web login page (path "/sdk2/index.html", no query). The page
// bridge answers only pages on this address's origin.
std::string loginPageURL();
// "login.resultURL": the login result address (path "/oauth/loginSDK.aspx", no query), on
// another host than the page.
std::string loginResultURL();
// "login.probeHost": the public host whose reachability stands for the presence of a network.
std::string loginProbeHost();
