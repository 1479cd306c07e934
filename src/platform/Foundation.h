// The Foundation-like layer, gathered: bundles, dates, errors, cookies, keyed archives,
// notifications, URLs and their loading, user defaults, XML, search paths and the log.
#pragma once

#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/NSDate.h"
#include "platform/NSDateFormatter.h"
#include "platform/NSError.h"
#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSKeyedArchiver.h"
#include "platform/NSKeyedUnarchiver.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSURL.h"
#include "platform/NSURLCache.h"
#include "platform/NSURLConnection.h"
#include "platform/NSURLRequest.h"
#include "platform/NSUserDefaults.h"
#include "platform/NSXMLParser.h"
#include "platform/SearchPaths.h"
