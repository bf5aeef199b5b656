"""Headless Chromium for whole-program tests of the web pages: Debian's
chromium and chromium-driver, driven through python3-selenium (so these tests
run with /usr/bin/python3). Each browser gets a fresh profile folder, removed
on exit, and is kept off the network apart from the pages it is sent to."""
import shutil
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"


class Browser:
    """Use as a context manager; .driver is the selenium WebDriver."""

    def __init__(self, width=1000, height=700):
        self.width, self.height = width, height
        self.driver = None
        self.profile = None

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="tickboard-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--no-first-run",
                    "--user-data-dir=" + self.profile, "--force-device-scale-factor=1", "--hide-scrollbars",
                    "--window-size=%d,%d" % (self.width, self.height)):
            options.add_argument(arg)
        try:
            self.driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        except BaseException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(30)
        return self

    def __exit__(self, *exc):
        if self.driver is not None:
            self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def transparent(self):
        """Pages without a background of their own are screenshot with
        alpha 0 instead of white."""
        self.driver.execute_cdp_cmd("Emulation.setDefaultBackgroundColorOverride",
                                    {"color": {"r": 0, "g": 0, "b": 0, "a": 0}})

    def open(self, url):
        self.driver.get(url)

    def script(self, text, *args):
        return self.driver.execute_script(text, *args)

    def wait_script(self, text, timeout=20.0, what=None):
        """Waits until the expression is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.driver.execute_script("return " + text)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("%s did not come true within %.0f s" % (what or text, timeout))
            time.sleep(0.05)

    def element_png(self, element_id):
        """A screenshot of one element's box, as PNG bytes."""
        return self.driver.find_element("id", element_id).screenshot_as_png
