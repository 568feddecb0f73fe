//NxA

Root
{
	LoadSkin = "ui/lobby_skin"
	Layout
	{
		Window = "Market_Window"
		{
			Left = 0.500000 -280.000000
			Top = 0.000000 152.000000
			Right = 0.500000 280.000000
			Bottom = 0.000000 598.000000
			Skin = "Lobby"
			Titlebar Height = 24
			Font = "Global 15"
			Moveable = true
			Resizeable = false
			Text = "商城"
			Button = "Close_Button"
			{
				Left = 0.000000 520.000000
				Top = 0.000000 2.000000
				Right = 0.000000 544.000000
				Bottom = 0.000000 22.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "X"
			}
			Button = "Main_Category"
			{
				Left = 0.000000 12.000000
				Top = 0.000000 30.000000
				Right = 0.000000 92.000000
				Bottom = 0.000000 54.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
			}
			Button = "Sub_Category"
			{
				Left = 0.000000 12.000000
				Top = 0.000000 58.000000
				Right = 0.000000 72.000000
				Bottom = 0.000000 78.000000
				Skin = "Lobby"
				Font = "Global 12"
				Color = 0.000000 0.000000 0.000000
			}
			Frame = "Show_Cell"
			{
				Left = 0.000000 12.000000
				Top = 0.000000 80.000000
				Right = 0.000000 188.000000
				Bottom = 0.000000 174.000000
				Button = "Btn_Goods_Img_Back"
				{
					Left = 0.000000 6.000000
					Top = 0.000000 6.000000
					Right = 0.000000 50.000000
					Bottom = 0.000000 50.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Picture = "Goods_Image"
					{
						Left = 0.000000 4.000000
						Top = 0.000000 4.000000
						Right = 0.000000 40.000000
						Bottom = 0.000000 40.000000
						Receives Events = false
						Ignore Alpha = false
					}
				}
				Label = "Goods_Title"
				{
					Left = 0.000000 56.000000
					Top = 0.000000 6.000000
					Right = 0.000000 172.000000
					Bottom = 0.000000 24.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Text Area = "SellInfo"
				{
					Left = 0.000000 56.000000
					Top = 0.000000 26.000000
					Right = 0.000000 172.000000
					Bottom = 0.000000 66.000000
					Font = "Global 15"
					Receives Events = false
				}
				Picture = "Recommend_1"
				{
					Left = 0.000000 6.000000
					Top = 0.000000 54.000000
					Right = 0.000000 28.000000
					Bottom = 0.000000 76.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Picture = "Recommend_2"
				{
					Left = 0.000000 30.000000
					Top = 0.000000 54.000000
					Right = 0.000000 52.000000
					Bottom = 0.000000 76.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Button = "Btn_Buy"
				{
					Left = 0.000000 110.000000
					Top = 0.000000 70.000000
					Right = 0.000000 170.000000
					Bottom = 0.000000 92.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "购买"
				}
			}
			Button = "Pre_Page"
			{
				Left = 0.000000 150.000000
				Top = 0.000000 368.000000
				Right = 0.000000 210.000000
				Bottom = 0.000000 390.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "上一页"
			}
			Label = "Local_Page_Msg"
			{
				Left = 0.000000 220.000000
				Top = 0.000000 370.000000
				Right = 0.000000 330.000000
				Bottom = 0.000000 390.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
			}
			Button = "Next_Page"
			{
				Left = 0.000000 340.000000
				Top = 0.000000 368.000000
				Right = 0.000000 400.000000
				Bottom = 0.000000 390.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "下一页"
			}
			Label = "Gold_Caption"
			{
				Left = 0.000000 12.000000
				Top = 0.000000 394.000000
				Right = 0.000000 76.000000
				Bottom = 0.000000 414.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "游戏币"
			}
			Label = "Gold_Money"
			{
				Left = 0.000000 80.000000
				Top = 0.000000 394.000000
				Right = 0.000000 180.000000
				Bottom = 0.000000 414.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "0"
			}
			Label = "Money_Caption"
			{
				Left = 0.000000 190.000000
				Top = 0.000000 394.000000
				Right = 0.000000 236.000000
				Bottom = 0.000000 414.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "金钱"
			}
			Label = "Remain_Money"
			{
				Left = 0.000000 240.000000
				Top = 0.000000 394.000000
				Right = 0.000000 340.000000
				Bottom = 0.000000 414.000000
				Font = "Global 15"
				Color = 0.100000 0.100000 0.100000
				Receives Events = false
				Text = "0"
			}
			Button = "Btn_Recharge"
			{
				Left = 0.000000 396.000000
				Top = 0.000000 392.000000
				Right = 0.000000 466.000000
				Bottom = 0.000000 416.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "充值"
			}
			Button = "MyBag_Button"
			{
				Left = 0.000000 474.000000
				Top = 0.000000 392.000000
				Right = 0.000000 544.000000
				Bottom = 0.000000 416.000000
				Skin = "Lobby"
				Font = "Global 15"
				Color = 0.000000 0.000000 0.000000
				Text = "背包"
			}
		}
		Frame = "Settle_Up_Frame"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 1.000000 0.000000
			Bottom = 1.000000 0.000000
			Alpha = 0.000000
			Window = "Settle_Up_Window"
			{
				Left = 0.500000 -160.000000
				Top = 0.500000 -160.000000
				Right = 0.500000 160.000000
				Bottom = 0.500000 160.000000
				Skin = "Lobby"
				Titlebar Height = 24
				Font = "Global 15"
				Moveable = true
				Resizeable = false
				Text = "购买"
				Button = "Close_Button"
				{
					Left = 0.000000 280.000000
					Top = 0.000000 2.000000
					Right = 0.000000 304.000000
					Bottom = 0.000000 22.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "X"
				}
				Picture = "Goods_Img"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 34.000000
					Right = 0.000000 56.000000
					Bottom = 0.000000 74.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "Goods_Title"
				{
					Left = 0.000000 66.000000
					Top = 0.000000 34.000000
					Right = 0.000000 304.000000
					Bottom = 0.000000 54.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Price_Explain"
				{
					Left = 0.000000 66.000000
					Top = 0.000000 56.000000
					Right = 0.000000 304.000000
					Bottom = 0.000000 76.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "DestGoods_Info_Name"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 82.000000
					Right = 0.000000 304.000000
					Bottom = 0.000000 100.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Text Area = "DestGoods_Info"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 102.000000
					Right = 0.000000 304.000000
					Bottom = 0.000000 150.000000
					Font = "Global 15"
					Receives Events = false
				}
				Label = "Buy_Num_Caption"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 160.000000
					Right = 0.000000 70.000000
					Bottom = 0.000000 180.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "数量"
				}
				Button = "Btn_Reduce"
				{
					Left = 0.000000 76.000000
					Top = 0.000000 158.000000
					Right = 0.000000 100.000000
					Bottom = 0.000000 180.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "-"
				}
				Input = "Buy_Num"
				{
					Left = 0.000000 104.000000
					Top = 0.000000 158.000000
					Right = 0.000000 164.000000
					Bottom = 0.000000 180.000000
					Skin = "Lobby"
					Face = "Input"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
				}
				Button = "Btn_Add"
				{
					Left = 0.000000 168.000000
					Top = 0.000000 158.000000
					Right = 0.000000 192.000000
					Bottom = 0.000000 180.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "+"
				}
				Label = "Money_In_Pocket_Title"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 186.000000
					Right = 0.000000 170.000000
					Bottom = 0.000000 204.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Money_In_Pocket"
				{
					Left = 0.000000 176.000000
					Top = 0.000000 186.000000
					Right = 0.000000 304.000000
					Bottom = 0.000000 204.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Total_Price_Title"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 206.000000
					Right = 0.000000 170.000000
					Bottom = 0.000000 224.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
					Text = "总价"
				}
				Label = "Total_Price"
				{
					Left = 0.000000 176.000000
					Top = 0.000000 206.000000
					Right = 0.000000 304.000000
					Bottom = 0.000000 224.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Remain_Money_Title"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 226.000000
					Right = 0.000000 170.000000
					Bottom = 0.000000 244.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Remain_Money"
				{
					Left = 0.000000 176.000000
					Top = 0.000000 226.000000
					Right = 0.000000 304.000000
					Bottom = 0.000000 244.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Button = "Btn_Confirm"
				{
					Left = 0.000000 60.000000
					Top = 0.000000 260.000000
					Right = 0.000000 140.000000
					Bottom = 0.000000 286.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "购买"
				}
				Button = "Btn_Cancel"
				{
					Left = 0.000000 180.000000
					Top = 0.000000 260.000000
					Right = 0.000000 260.000000
					Bottom = 0.000000 286.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "取消"
				}
			}
		}
		Frame = "Combin_Frame"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 1.000000 0.000000
			Bottom = 1.000000 0.000000
			Alpha = 0.000000
			Window = "Market_Combin"
			{
				Left = 0.500000 -180.000000
				Top = 0.500000 -175.000000
				Right = 0.500000 180.000000
				Bottom = 0.500000 175.000000
				Skin = "Lobby"
				Titlebar Height = 24
				Font = "Global 15"
				Moveable = true
				Resizeable = false
				Text = "合成"
				Button = "Close_Button"
				{
					Left = 0.000000 320.000000
					Top = 0.000000 2.000000
					Right = 0.000000 344.000000
					Bottom = 0.000000 22.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "X"
				}
				SubPicture = "Goods_Num_Back"
				{
					Left = 0.000000 226.000000
					Top = 0.000000 36.000000
					Right = 0.000000 306.000000
					Bottom = 0.000000 172.000000
					Skin = "Lobby Tip"
					Face = "Counts"
					Receives Events = false
				}
				Picture = "Goods_Img1"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 34.000000
					Right = 0.000000 48.000000
					Bottom = 0.000000 66.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "Goods_Name1"
				{
					Left = 0.000000 56.000000
					Top = 0.000000 40.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 60.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Goods_Num1"
				{
					Left = 0.000000 230.000000
					Top = 0.000000 40.000000
					Right = 0.000000 344.000000
					Bottom = 0.000000 60.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Picture = "Goods_Img2"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 70.000000
					Right = 0.000000 48.000000
					Bottom = 0.000000 102.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "Goods_Name2"
				{
					Left = 0.000000 56.000000
					Top = 0.000000 76.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 96.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Goods_Num2"
				{
					Left = 0.000000 230.000000
					Top = 0.000000 76.000000
					Right = 0.000000 344.000000
					Bottom = 0.000000 96.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Picture = "Goods_Img3"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 106.000000
					Right = 0.000000 48.000000
					Bottom = 0.000000 138.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "Goods_Name3"
				{
					Left = 0.000000 56.000000
					Top = 0.000000 112.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 132.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Goods_Num3"
				{
					Left = 0.000000 230.000000
					Top = 0.000000 112.000000
					Right = 0.000000 344.000000
					Bottom = 0.000000 132.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Picture = "Goods_Img4"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 142.000000
					Right = 0.000000 48.000000
					Bottom = 0.000000 174.000000
					Alpha = 0.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "Goods_Name4"
				{
					Left = 0.000000 56.000000
					Top = 0.000000 148.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 168.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "Goods_Num4"
				{
					Left = 0.000000 230.000000
					Top = 0.000000 148.000000
					Right = 0.000000 344.000000
					Bottom = 0.000000 168.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Picture = "DestGoods_Img"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 184.000000
					Right = 0.000000 56.000000
					Bottom = 0.000000 224.000000
					Receives Events = false
					Ignore Alpha = false
				}
				Label = "DestGoods_Name"
				{
					Left = 0.000000 66.000000
					Top = 0.000000 184.000000
					Right = 0.000000 344.000000
					Bottom = 0.000000 204.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Label = "DestGoods_Info_Name"
				{
					Left = 0.000000 66.000000
					Top = 0.000000 206.000000
					Right = 0.000000 344.000000
					Bottom = 0.000000 224.000000
					Font = "Global 15"
					Color = 0.100000 0.100000 0.100000
					Receives Events = false
				}
				Text Area = "DestGoods_Info"
				{
					Left = 0.000000 16.000000
					Top = 0.000000 230.000000
					Right = 0.000000 344.000000
					Bottom = 0.000000 286.000000
					Font = "Global 15"
					Receives Events = false
				}
				Button = "Btn_Combin"
				{
					Left = 0.000000 140.000000
					Top = 0.000000 294.000000
					Right = 0.000000 220.000000
					Bottom = 0.000000 320.000000
					Skin = "Lobby"
					Font = "Global 15"
					Color = 0.000000 0.000000 0.000000
					Text = "合成"
				}
			}
		}
		Window = "Goods_Tooltip_Wnd"
		{
			Left = 0.000000 0.000000
			Top = 0.000000 0.000000
			Right = 0.000000 200.000000
			Bottom = 0.000000 80.000000
			Skin = "Lobby Tip"
			Titlebar Height = 0
			Font = "Global 15"
			Moveable = false
			Resizeable = false
			Alpha = 0.000000
			Receives Events = false
			Text Area = "Goods_Title"
			{
				Left = 0.000000 6.000000
				Top = 0.000000 6.000000
				Right = 0.000000 194.000000
				Bottom = 0.000000 24.000000
				Font = "Global 15"
				Receives Events = false
			}
			Text Area = "Goods_Desc"
			{
				Left = 0.000000 6.000000
				Top = 0.000000 30.000000
				Right = 0.000000 194.000000
				Bottom = 0.000000 60.000000
				Font = "Global 15"
				Receives Events = false
			}
			Text Area = "Goods_Addition_Info"
			{
				Left = 0.000000 6.000000
				Top = 0.000000 62.000000
				Right = 0.000000 194.000000
				Bottom = 0.000000 78.000000
				Font = "Global 15"
				Receives Events = false
			}
		}
	}
}
