-- The client's settings script, run once at start-up in the lobby folder.
-- Folders end with "/" (each is put in front of a file name as it is).
path.config = "config/"
path.scene = "scene/"
path.table = "../table/"
path.script = "script/"
path.ai = "ai/"
path.log = "log/"
path.music = "music/"
path.model = "model/"
path.ui = "ui/"
path.font = "font/"
path.accounts = "accounts/"
path.games = "../games/"
path.update = "../Repair.exe"
path.marketScript = "script/market/"
path.questScript = "script/quest/"
path.itemScript = "script/item/"
path.rewardScript = "script/reward/"
path.gmScript = "script/gm/"

option.debug = false
option.console = false
option.loglevel = 3
option.forceupdate = true
option.fps = 60
option.single = true
option.spnumber = 0
-- Seconds one call into a script may run before it is ended (0: no limit).
option.scriptbudget = 5
