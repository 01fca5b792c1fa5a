@echo off
rem ZEKUCODE Workbench: a page in your browser to find, watch and change the console's
rem memory. This window shows the page's address; close it (or press Ctrl+C) to end it.
rem For the virtual adapter instead of the printer port, add: --sim ram.bin
cd /d "%~dp0"
zekucode-cli.exe web
pause
