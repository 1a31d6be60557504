// The screens the page is laid out for, as Chromium's device emulation shows
// them (puppeteer's viewports), for the layout tests and the screenshots: a
// phone upright and sideways, a tablet both ways, and a computer with a mouse.
// buttons: where the touch buttons stand, beside the court, below it, or
// nowhere.
'use strict';

const touchScreen = (width, height) => ({
  width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: width > height,
});

const DEVICES = [
  { name: 'phone-upright', viewport: touchScreen(390, 844), buttons: 'below' },
  { name: 'phone-sideways', viewport: touchScreen(844, 390), buttons: 'beside' },
  { name: 'wide-phone-sideways', viewport: touchScreen(915, 412), buttons: 'beside' },
  { name: 'tablet', viewport: touchScreen(1024, 768), buttons: 'below' },
  { name: 'tablet-upright', viewport: touchScreen(820, 1180), buttons: 'below' },
  { name: 'desktop', viewport: { width: 1100, height: 700 }, buttons: 'none' },
];

module.exports = { DEVICES };
