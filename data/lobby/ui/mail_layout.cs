//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	LoadSkin = "ui/mail_skin"
	Layout
	{
		Window = "Mail_List_Window"
		{
			Left = 0.000000 20.000000
			Top = 0.000000 152.000000
			Right = 0.000000 450.000000
			Bottom = 0.000000 502.000000
			Skin = "Lobby"
			Titlebar Height = 24
			Font = "Global 15"
			Moveable = true
			Resizeable = false
			Alpha = 0.000000
			Text = "邮箱"
			Button = "close_bt"
			{
				Left = 0.000000 392.000000
				Top = 0.000000 2.000000
				Right = 0.000000 414.000000
				Bottom = 0.000000 20.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Frame = "Receive Frame"
			{
				Left = 0.000000 4.000000
				Top = 0.000000 26.000000
				Right = 0.000000 414.000000
				Bottom = 0.000000 266.000000
				SubPicture = "List Back"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 -18.000000
					Bottom = 1.000000 0.000000
					Skin = "Lobby Tip"
					Face = "Window: Background"
					Receives Events = false
				}
				Frame = "MailTemplate Frame"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 -18.000000
					Bottom = 0.000000 40.000000
					SubPicture = "background"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 1.000000 0.000000
						Bottom = 1.000000 0.000000
						Skin = "Mail"
						Receives Events = false
					}
					Checkbox = "Recv_Checkbox"
					{
						Left = 0.000000 4.000000
						Top = 0.000000 12.000000
						Right = 0.000000 20.000000
						Bottom = 0.000000 28.000000
						Skin = "Lobby"
					}
					SubPicture = "read"
					{
						Left = 0.000000 26.000000
						Top = 0.000000 12.000000
						Right = 0.000000 42.000000
						Bottom = 0.000000 28.000000
						Skin = "Mail"
						Face = "Text:UnRead"
						Receives Events = false
					}
					SubPicture = "attach"
					{
						Left = 0.000000 46.000000
						Top = 0.000000 12.000000
						Right = 0.000000 62.000000
						Bottom = 0.000000 28.000000
						Skin = "Mail"
						Receives Events = false
					}
					Label = "RecvMailID_Label"
					{
						Left = 0.000000 0.000000
						Top = 0.000000 0.000000
						Right = 0.000000 1.000000
						Bottom = 0.000000 1.000000
						Font = "Global 15"
						Color = 0.000000 0.000000 0.000000
						Receives Events = false
						Alpha = 0.000000
					}
					Label = "RecvSender_Label"
					{
						Left = 0.000000 66.000000
						Top = 0.000000 10.000000
						Right = 0.000000 126.000000
						Bottom = 0.000000 30.000000
						Font = "Global 15"
						Color = 1.000000 1.000000 1.000000
						Receives Events = false
					}
					Label = "RecvTheme_Label"
					{
						Left = 0.000000 130.000000
						Top = 0.000000 10.000000
						Right = 0.000000 236.000000
						Bottom = 0.000000 30.000000
						Font = "Global 15"
						Color = 1.000000 1.000000 1.000000
						Receives Events = false
					}
					Label = "RecvTime_Label"
					{
						Left = 0.000000 242.000000
						Top = 0.000000 10.000000
						Right = 0.000000 352.000000
						Bottom = 0.000000 30.000000
						Font = "Global 15"
						Color = 1.000000 1.000000 1.000000
						Receives Events = false
					}
					Label = "RecvInTime_Label"
					{
						Left = 0.000000 358.000000
						Top = 0.000000 10.000000
						Right = 0.000000 392.000000
						Bottom = 0.000000 30.000000
						Font = "Global 15"
						Color = 1.000000 1.000000 1.000000
						Receives Events = false
					}
				}
				Slider = "list_slider"
				{
					Left = 1.000000 -16.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Skin = "Mail"
					Value = 1.000000
				}
			}
			Frame = "OperatemailBt Frame"
			{
				Left = 0.000000 13.000000
				Top = 0.000000 278.000000
				Right = 0.000000 405.000000
				Bottom = 0.000000 302.000000
				Button = "writemail_bt"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 92.000000
					Bottom = 0.000000 24.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "写邮件"
				}
				Button = "allselected_bt"
				{
					Left = 0.000000 100.000000
					Top = 0.000000 0.000000
					Right = 0.000000 192.000000
					Bottom = 0.000000 24.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "全选"
				}
				Button = "invert_bt"
				{
					Left = 0.000000 200.000000
					Top = 0.000000 0.000000
					Right = 0.000000 292.000000
					Bottom = 0.000000 24.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "全部领取"
				}
				Button = "deletemail_bt"
				{
					Left = 0.000000 300.000000
					Top = 0.000000 0.000000
					Right = 0.000000 392.000000
					Bottom = 0.000000 24.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "删除"
				}
			}
		}
		Window = "Read_Mail_Window"
		{
			Left = 0.000000 450.000000
			Top = 0.000000 152.000000
			Right = 0.000000 780.000000
			Bottom = 0.000000 542.000000
			Skin = "Lobby"
			Titlebar Height = 24
			Font = "Global 15"
			Moveable = true
			Resizeable = false
			Alpha = 0.000000
			Text = "读邮件"
			Button = "close_bt"
			{
				Left = 0.000000 292.000000
				Top = 0.000000 2.000000
				Right = 0.000000 314.000000
				Bottom = 0.000000 20.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Label = "MailID_Label"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 1.000000
				Bottom = 0.000000 1.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
				Alpha = 0.000000
				Text = "-1"
			}
			Label = "Caption_Sender"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 30.000000
				Right = 0.000000 70.000000
				Bottom = 0.000000 50.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
				Text = "发件人"
			}
			Label = "Sender Label"
			{
				Left = 0.000000 74.000000
				Top = 0.000000 30.000000
				Right = 0.000000 310.000000
				Bottom = 0.000000 50.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
			}
			Label = "Real_Sender Label"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 1.000000
				Bottom = 0.000000 1.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
				Alpha = 0.000000
			}
			Label = "Caption_Title"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 54.000000
				Right = 0.000000 70.000000
				Bottom = 0.000000 74.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
				Text = "主题"
			}
			Label = "Title Label"
			{
				Left = 0.000000 74.000000
				Top = 0.000000 54.000000
				Right = 0.000000 310.000000
				Bottom = 0.000000 74.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
			}
			Frame = "Message Frame"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 80.000000
				Right = 0.000000 310.000000
				Bottom = 0.000000 220.000000
				SubPicture = "Message Back"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Skin = "Mail"
					Face = "MailItemBackground: Even"
					Receives Events = false
				}
				Text Area = "Message Region"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 -16.000000
					Bottom = 1.000000 0.000000
					Font = "Global 15"
				}
				Slider = "list_slider"
				{
					Left = 1.000000 -14.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 1.000000 0.000000
					Skin = "Mail"
					Value = 1.000000
				}
			}
			Label = "Caption_Money"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 230.000000
				Right = 0.000000 70.000000
				Bottom = 0.000000 250.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
				Text = "游戏币"
			}
			Label = "Money Label"
			{
				Left = 0.000000 74.000000
				Top = 0.000000 230.000000
				Right = 0.000000 170.000000
				Bottom = 0.000000 250.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
			}
			Button = "scene_bt1"
			{
				Left = 0.000000 180.000000
				Top = 0.000000 226.000000
				Right = 0.000000 220.000000
				Bottom = 0.000000 266.000000
				Skin = "Lobby"
				Font = "Global 15"
				Picture = "Item_Image"
				{
					Left = 0.000000 2.000000
					Top = 0.000000 2.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "Lab_ItemID"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 1.000000
					Bottom = 0.000000 1.000000
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Receives Events = false
					Alpha = 0.000000
					Text = "-1"
				}
				Label = "Item_Num"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 20.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 0.000000
					Alignment = "Right"
					Shadow = true
					Receives Events = false
					Layer = 1
					Alpha = 0.000000
					Text = "0"
				}
			}
			Text Area = "Txt_ExpressExpiredNotify"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 272.000000
				Right = 0.000000 310.000000
				Bottom = 0.000000 316.000000
				Font = "Global 15"
			}
			Button = "receiveattach_bt"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 326.000000
				Right = 0.000000 106.000000
				Bottom = 0.000000 350.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "领取附件"
			}
			Button = "answer_bt"
			{
				Left = 0.000000 114.000000
				Top = 0.000000 326.000000
				Right = 0.000000 210.000000
				Bottom = 0.000000 350.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "回复"
			}
			Button = "cancel_bt"
			{
				Left = 0.000000 218.000000
				Top = 0.000000 326.000000
				Right = 0.000000 310.000000
				Bottom = 0.000000 350.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "关闭"
			}
		}
		Window = "Write_Mail_Window"
		{
			Left = 0.000000 430.000000
			Top = 0.000000 152.000000
			Right = 0.000000 790.000000
			Bottom = 0.000000 562.000000
			Skin = "Lobby"
			Titlebar Height = 24
			Font = "Global 15"
			Moveable = true
			Resizeable = false
			Alpha = 0.000000
			Text = "写邮件"
			Button = "close_bt"
			{
				Left = 0.000000 324.000000
				Top = 0.000000 2.000000
				Right = 0.000000 346.000000
				Bottom = 0.000000 20.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Label = "Caption_Receiver"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 30.000000
				Right = 0.000000 70.000000
				Bottom = 0.000000 50.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
				Text = "收件人"
			}
			Input = "Receiver Input"
			{
				Left = 0.000000 74.000000
				Top = 0.000000 30.000000
				Right = 0.000000 260.000000
				Bottom = 0.000000 50.000000
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Label = "Caption_Title"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 54.000000
				Right = 0.000000 70.000000
				Bottom = 0.000000 74.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
				Text = "主题"
			}
			Input = "Title Input"
			{
				Left = 0.000000 74.000000
				Top = 0.000000 54.000000
				Right = 0.000000 260.000000
				Bottom = 0.000000 74.000000
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Label = "Caption_Money"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 78.000000
				Right = 0.000000 70.000000
				Bottom = 0.000000 98.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
				Text = "游戏币"
			}
			Input = "Money Input"
			{
				Left = 0.000000 74.000000
				Top = 0.000000 78.000000
				Right = 0.000000 260.000000
				Bottom = 0.000000 98.000000
				Skin = "Lobby"
				Face = "Input"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "scene_bt1"
			{
				Left = 0.000000 270.000000
				Top = 0.000000 96.000000
				Right = 0.000000 310.000000
				Bottom = 0.000000 136.000000
				Skin = "Lobby"
				Font = "Global 15"
				Picture = "Item_Image"
				{
					Left = 0.000000 2.000000
					Top = 0.000000 2.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "Lab_ItemID"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 1.000000
					Bottom = 0.000000 1.000000
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Receives Events = false
					Alpha = 0.000000
					Text = "-1"
				}
				Label = "Item_Num"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 20.000000
					Right = 0.000000 38.000000
					Bottom = 0.000000 38.000000
					Font = "Global 15"
					Color = 1.000000 1.000000 0.000000
					Alignment = "Right"
					Shadow = true
					Receives Events = false
					Layer = 1
					Alpha = 0.000000
					Text = "0"
				}
				Label = "Lab_SlotIndex"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 0.000000 1.000000
					Bottom = 0.000000 1.000000
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Receives Events = false
					Alpha = 0.000000
					Text = "-1"
				}
				Button = "close_bt"
				{
					Left = 0.000000 28.000000
					Top = 0.000000 0.000000
					Right = 0.000000 40.000000
					Bottom = 0.000000 12.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Alpha = 0.000000
					Text = "x"
				}
			}
			Frame = "Message Frame"
			{
				Left = 0.000000 4.000000
				Top = 0.000000 140.000000
				Right = 0.000000 344.000000
				Bottom = 0.000000 294.000000
				Input = "Content Input1"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 0.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 20.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Input = "Content Input2"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 22.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 42.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Input = "Content Input3"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 44.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 64.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Input = "Content Input4"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 66.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 86.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Input = "Content Input5"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 88.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 108.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Input = "Content Input6"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 110.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 130.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Input = "Content Input7"
				{
					Left = 0.000000 0.000000
					Top = 0.000000 132.000000
					Right = 1.000000 0.000000
					Bottom = 0.000000 152.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
			}
			Label = "Lab_Notify"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 298.000000
				Right = 0.000000 340.000000
				Bottom = 0.000000 316.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
			}
			Label = "Lab_Notify_Content_Input"
			{
				Left = 0.000000 10.000000
				Top = 0.000000 318.000000
				Right = 0.000000 340.000000
				Bottom = 0.000000 336.000000
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Receives Events = false
			}
			Button = "send_bt"
			{
				Left = 0.000000 70.000000
				Top = 0.000000 346.000000
				Right = 0.000000 170.000000
				Bottom = 0.000000 370.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "发送"
			}
			Button = "cancel_bt"
			{
				Left = 0.000000 190.000000
				Top = 0.000000 346.000000
				Right = 0.000000 290.000000
				Bottom = 0.000000 370.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "取消"
			}
		}
		Frame = "Write_Mail_Set_Item_Num_Frame"
		{
			Left = 0.000000 540.000000
			Top = 0.000000 320.000000
			Right = 0.000000 760.000000
			Bottom = 0.000000 450.000000
			Alpha = 0.000000
			Window = "Write_Mail_Set_Item_Num_Window"
			{
				Left = 0.000000 0.000000
				Top = 0.000000 0.000000
				Right = 0.000000 220.000000
				Bottom = 0.000000 130.000000
				Skin = "Lobby"
				Titlebar Height = 24
				Font = "Global 15"
				Moveable = true
				Resizeable = false
				Text = "数量"
				Alpha = 1.000000
				Button = "set_item_close_bt"
				{
					Left = 0.000000 184.000000
					Top = 0.000000 2.000000
					Right = 0.000000 206.000000
					Bottom = 0.000000 20.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "X"
				}
				Button = "set_item_left_bt"
				{
					Left = 0.000000 20.000000
					Top = 0.000000 34.000000
					Right = 0.000000 44.000000
					Bottom = 0.000000 58.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "-"
				}
				Input = "Set_Item_Num"
				{
					Left = 0.000000 52.000000
					Top = 0.000000 34.000000
					Right = 0.000000 168.000000
					Bottom = 0.000000 58.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Button = "set_item_right_bt"
				{
					Left = 0.000000 176.000000
					Top = 0.000000 34.000000
					Right = 0.000000 200.000000
					Bottom = 0.000000 58.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "+"
				}
				Button = "set_item_ok_bt"
				{
					Left = 0.000000 70.000000
					Top = 0.000000 66.000000
					Right = 0.000000 150.000000
					Bottom = 0.000000 90.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "确定"
				}
			}
		}
	}
}
