//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Window = "Bank_Window"
		{
			Left = 0.500000 -200.000000
			Top = 0.500000 -180.000000
			Right = 0.500000 200.000000
			Bottom = 0.500000 180.000000
			Skin = "Lobby"
			Titlebar Height = 24
			Font = "Global 15"
			Moveable = true
			Resizeable = false
			Alpha = 0.000000
			Text = "银行"
			Button = "close_bt"
			{
				Left = 0.000000 360.000000
				Top = 0.000000 2.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 22.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Label = "Bank_Money_Lab"
			{
				Left = 0.000000 136.000000
				Top = 0.000000 54.000000
				Right = 0.000000 256.000000
				Bottom = 0.000000 74.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "0"
			}
			Label = "Carried_Money_Lab"
			{
				Left = 0.000000 266.000000
				Top = 0.000000 54.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 74.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "0"
			}
			Label = "Bank_GameMoney_Lab"
			{
				Left = 0.000000 136.000000
				Top = 0.000000 78.000000
				Right = 0.000000 256.000000
				Bottom = 0.000000 98.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "0"
			}
			Label = "Carried_GameMoney_Lab"
			{
				Left = 0.000000 266.000000
				Top = 0.000000 78.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 98.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "0"
			}
			Label = "Caption_Money"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 54.000000
				Right = 0.000000 126.000000
				Bottom = 0.000000 74.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "金钱"
			}
			Label = "Caption_GameMoney"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 78.000000
				Right = 0.000000 126.000000
				Bottom = 0.000000 98.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "游戏币"
			}
			Label = "Caption_Bank"
			{
				Left = 0.000000 136.000000
				Top = 0.000000 30.000000
				Right = 0.000000 256.000000
				Bottom = 0.000000 50.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "银行"
			}
			Label = "Caption_Carried"
			{
				Left = 0.000000 266.000000
				Top = 0.000000 30.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 50.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "身上"
			}
			Frame = "Operatebt Frame"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 106.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 130.000000
				Button = "savings_bt"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 88.000000
					Bottom = 0.000000 24.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "存款"
				}
				Button = "getmoney_bt"
				{
					Left = 0.000000 92.000000
					Top = 0.000000 0.000000
					Right = 0.000000 180.000000
					Bottom = 0.000000 24.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "取款"
				}
				Button = "changeaccounts_bt"
				{
					Left = 0.000000 184.000000
					Top = 0.000000 0.000000
					Right = 0.000000 272.000000
					Bottom = 0.000000 24.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "转账"
				}
				Button = "changepassword_bt"
				{
					Left = 0.000000 276.000000
					Top = 0.000000 0.000000
					Right = 0.000000 364.000000
					Bottom = 0.000000 24.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "密码"
				}
			}
			Frame = "Savings Frame"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 140.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 316.000000
				Label = "Caption_savingmoney_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 22.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "存入金钱"
				}
				Input = "savingmoney Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 0.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 22.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Label = "Caption_savingGamemoney_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 30.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 52.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "存入游戏币"
				}
				Input = "savingGamemoney Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 30.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 52.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Button = "ok_bt"
				{
					Left = 0.000000 140.000000
					Top = 0.000000 70.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 94.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "确定"
				}
			}
			Frame = "Getmoney Frame"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 140.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 316.000000
				Alpha = 0.000000
				Label = "Caption_getmoney_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 22.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "取出金钱"
				}
				Input = "getmoney Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 0.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 22.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Label = "Caption_getGamemoney_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 30.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 52.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "取出游戏币"
				}
				Input = "getGamemoney Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 30.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 52.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Label = "Caption_password_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 60.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 82.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "银行密码"
				}
				Input = "password Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 60.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 82.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Encrypt = true
				}
				Label = "LabPasswordNotify"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 96.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 116.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Button = "ok_bt"
				{
					Left = 0.000000 140.000000
					Top = 0.000000 124.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 148.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "确定"
				}
			}
			Frame = "Changeaccouts Frame"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 140.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 316.000000
				Alpha = 0.000000
				Label = "Caption_recvuser_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 22.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "收款人"
				}
				Input = "recvuser Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 0.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 22.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Label = "Caption_recvuserok_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 30.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 52.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "确认收款人"
				}
				Input = "recvuserok Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 30.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 52.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Label = "Caption_transferaccount_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 60.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 82.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "转账金额"
				}
				Input = "transferaccount Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 60.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 82.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Label = "Caption_password_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 90.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 112.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "银行密码"
				}
				Input = "password Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 90.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 112.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Encrypt = true
				}
				Label = "NotifyMsg_label"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 126.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 146.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Button = "ok_bt"
				{
					Left = 0.000000 140.000000
					Top = 0.000000 150.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 174.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "确定"
				}
			}
			Frame = "Changepassword Frame"
			{
				Left = 0.000000 16.000000
				Top = 0.000000 140.000000
				Right = 0.000000 384.000000
				Bottom = 0.000000 316.000000
				Alpha = 0.000000
				Label = "Caption_oldpassword_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 22.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "旧密码"
				}
				Input = "oldpassword Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 0.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 22.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Encrypt = true
				}
				Label = "Caption_newpassword_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 30.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 52.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "新密码"
				}
				Input = "newpassword Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 30.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 52.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Encrypt = true
				}
				Label = "Caption_newpasswordok_Input"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 60.000000
					Right = 0.000000 110.000000
					Bottom = 0.000000 82.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "确认新密码"
				}
				Input = "newpasswordok Input"
				{
					Left = 0.000000 120.000000
					Top = 0.000000 60.000000
					Right = 0.000000 360.000000
					Bottom = 0.000000 82.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Encrypt = true
				}
				Button = "ok_bt"
				{
					Left = 0.000000 140.000000
					Top = 0.000000 100.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 124.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "确定"
				}
			}
		}
	}
}
