@echo off
rem Starts the example show: four windows (Deaths, Run time, Caption and
rem Game bar) to add to OBS as Window Capture sources. Extra words are passed
rem on to the server, for instance: demo.bat -p 32501
rem Send commands from another console window, for instance:
rem   tickboard_client -c "counter_inc|deaths"
rem "flush" and "shutdown" save the values into demo\demo.ini.
setlocal
cd /d "%~dp0"
"%~dp0tickboard_server.exe" -g "%~dp0demo\demo.ini" -f "%~dp0fonts" -i "%~dp0demo" %*
