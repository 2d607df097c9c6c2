# Saves a workbook of 80 rows through LibreOffice with a password, as .xls: run by
# make_fixtures.sh with the system's python3 (apt-get install python3-uno). The spreadsheet
# application encrypts with the password VelvetSweatshop, and opens without asking, workbooks
# whose structure alone is protected.
#   python3 make_encrypted.py OUT.xls PASSWORD PROFILE-FOLDER
import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


out, password, profile = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
port = "2099"
office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                           "-env:UserInstallation=file://" + profile,
                           "--accept=socket,host=localhost,port=" + port + ";urp;"],
                          stderr=subprocess.DEVNULL)
desktop = None
try:
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            ctx = resolver.resolve(
                "uno:socket,host=localhost,port=" + port + ";urp;StarOffice.ComponentContext")
            break
        except Exception:
            time.sleep(0.5)
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                       (prop("Hidden", True),))
    sheet = doc.Sheets.getByIndex(0)
    sheet.getCellByPosition(0, 0).setString("Name")
    sheet.getCellByPosition(1, 0).setString("Betrag")
    sheet.getCellByPosition(2, 0).setString("Stra\u00dfe")
    for row in range(1, 80):
        sheet.getCellByPosition(0, row).setString("M\u00fcller %d" % row)
        sheet.getCellByPosition(1, row).setValue(row * 1.5)
        sheet.getCellByPosition(2, row).setString("Gartenweg %d" % (row * 7))
    doc.storeToURL("file://" + out, (prop("FilterName", "MS Excel 97"),
                                     prop("Password", password)))
    doc.close(True)
finally:
    if desktop is not None:
        try:
            desktop.terminate()
        except Exception:
            pass
    office.wait(timeout=60)
