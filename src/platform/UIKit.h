// The UIKit-like layer for a headless process, gathered: the application, screen and windows,
// the views, controls, alerts, controllers and the web view.
#pragma once

#include "platform/UIActivityIndicatorView.h"
#include "platform/UIAlertView.h"
#include "platform/UIApplication.h"
#include "platform/UIBarButtonItem.h"
#include "platform/UIButton.h"
#include "platform/UIColor.h"
#include "platform/UIControl.h"
#include "platform/UIDevice.h"
#include "platform/UIFont.h"
#include "platform/UILabel.h"
#include "platform/UINavigationBar.h"
#include "platform/UINavigationController.h"
#include "platform/UIScreen.h"
#include "platform/UITabBarItem.h"
#include "platform/UIView.h"
#include "platform/UIViewController.h"
#include "platform/UIWebView.h"
#include "platform/UIWindow.h"
