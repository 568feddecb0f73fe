//NxA

Root
{
	Scene
	{
		Object = "GameScene"
		{
			Point Light = "RoomLamp"
			{
				Position = 0.000000 -6.000000 3.000000
				Diffuse = 1.000000 0.950000 0.850000
				Brightness = 12.000000
				Range = 24.000000
				Power = 1.000000
			}

			Directional Light = "RoomFill"
			{
				Diffuse = 0.500000 0.500000 0.550000
				Brightness = 1.000000
			}

			Model Instance = "desk"
			{
				Model = "scene/cards/card"
				Position = 0.000000 2.000000 -0.400000
				Scale = 1.300000
			}

			Model Instance = "seat left"
			{
				Model = "scene/cards/card"
				Position = -3.600000 1.000000 -1.000000
				Scale = 0.600000
			}

			Model Instance = "seat right"
			{
				Model = "scene/cards/card"
				Position = 3.600000 1.000000 -1.000000
				Scale = 0.600000
			}
		}

		Debug Camera = "GameCamera"
		{
			Position = 0.000000 -9.000000 0.000000
			Range = 0.500000 100.000000 75.000000
		}
	}
}
