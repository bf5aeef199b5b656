@echo off
rem Starts the example show in live mode: five windows, "Deaths", "Run time",
rem "Starting soon", "Caption" and "Game bar", to add to OBS as Window Capture
rem sources. Extra words are passed on to the server, for instance:
rem   demo.bat -p 32501
rem "flush" and "shutdown" save the values into demo\demo.ini.
setlocal
cd /d "%~dp0"
echo The example show runs in live mode (--live): each command shows the
echo moment it arrives, and a window is redrawn only when what it shows changes.
echo.
echo Try these in another Command Prompt in this folder (with -p and the port
echo when you gave the show another one):
echo.
echo   tickboard_client -c "counter_inc|deaths"
echo   tickboard_client -c "counter_set|coins|42"
echo   tickboard_client -c "get|deaths"
echo   tickboard_client -c "timer_start|runtime"
echo   tickboard_client -c "timer_start|starting"
echo   tickboard_client -c "get|starting"
echo   tickboard_client -c "flush"
echo   tickboard_client -c "shutdown"
echo.
echo "flush" and "shutdown" save the values into demo\demo.ini; closing a window
echo of the show or pressing Ctrl+C stops it without saving.
echo.
"%~dp0tickboard_server.exe" -g "%~dp0demo\demo.ini" -f "%~dp0fonts" -i "%~dp0demo" --live %*
set status=%errorlevel%
if %status% equ 0 exit /b 0
rem Started by a double-click, this file runs in a window of its own that
rem closes the moment it ends: keep it open so that the server's message can
rem be read. A Command Prompt ("cmd" without /c) keeps its window anyway.
setlocal EnableDelayedExpansion
if /i not "!cmdcmdline:/c =!"=="!cmdcmdline!" pause
exit /b %status%
